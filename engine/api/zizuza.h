#pragma once
// The engine library's exported interface, namespace Zizuza. Only pointers, C strings, plain
// records (ApiRecords.h, ApiInfoRecords.h) and the handle arrays cross it; nothing is thrown
// across it.
//
// Item handles (ApiItem, ApiNode, ApiNodeGraph, ApiRootNodeGraph) are the engine's own items
// seen through these classes: there is no wrapper and no handle table. Every member accepts a
// null handle: it logs "Tried to access null item" and works on the engine's null node, so a
// client never crashes on a handle it did not check. Texts and arrays read from an item point
// into the item's own storage: never free them, never write through them, and fetch them again
// after the value changes.

#include <cstddef>
#include <cstdint>

#include "api/ApiInfoRecords.h"
#include "api/ApiRecords.h"

#define ZIZUZA_API __attribute__((visibility("default")))

namespace Zizuza {

using ::AttributeId;
using ::AttributeType;
using ::NodeGraphType;
using ::NodePinType;
using ::NodeType;
using ::PinId;

// A network interface of the machine; only the IPv4 netmask is used. Masks are host-order
// values whose set bits are the network part (255.255.255.0 is 0xFFFFFF00).
struct NetInterfaceInfo
{
    uint32_t ipv4Address = 0;
    uint32_t ipv4Netmask = 0;
};

// Starts the library. clientIdentifier names the client (kept, never interpreted). With
// startMessageThread the library runs the toolkit's message loop in a thread of its own; without
// it the calling thread becomes the message thread and the client's event loop dispatches the
// library's messages. errorText (may be null) receives the library's error text, empty after a
// successful start and valid until the next start call. True when this call started the library.
ZIZUZA_API bool apiMode_Shared_start(const char* clientIdentifier, bool startMessageThread, const char** errorText);
ZIZUZA_API bool apiMode_Shared_isStarted();
// Stops a started library; from the thread that started it.
ZIZUZA_API void apiMode_Shared_exit();
// Scripted graphs that came from scene files run their scripts only after the client allowed it
// (off at load): a scene file is not trusted to run code.
ZIZUZA_API void apiMode_Shared_allowFileScripts(bool allowed);

// Reverses the order of count bytes in place.
ZIZUZA_API void reverseByteOrder(unsigned char* bytes, uint64_t count);

// The number of zero bits below the lowest set bit; 31 for 0.
ZIZUZA_API int countTrailingZeros(uint32_t value);

// The number of hosts a network with this netmask can address: 1 for a host mask, 2 for a
// point-to-point mask, otherwise 2^hostBits - 2.
ZIZUZA_API uint64_t maxHosts(const NetInterfaceInfo& info);

class ApiItem;
class ApiNode;
class ApiNodeGraph;
class ApiRootNodeGraph;

// A buffer of handles that the library allocates, fills and replaces, and that this record frees
// when it goes. It owns the buffer, never the items. Not copyable: a copy would share the buffer.
template <typename Handle>
class ZIZUZA_API ApiHandleArray
{
public:
    ApiHandleArray();
    ~ApiHandleArray();
    ApiHandleArray(const ApiHandleArray&) = delete;
    ApiHandleArray& operator=(const ApiHandleArray&) = delete;

    size_t size() const;
    // Null when the index is not below size().
    Handle* get(unsigned long index) const;
    // The buffer itself; null while empty.
    Handle** items();
    // Replaces the buffer by one of count uninitialised handles that the library fills. A count
    // that cannot be allocated logs a line and leaves the array empty (null is returned).
    Handle** init(unsigned long count);

private:
    Handle** buffer;
    size_t count;
};

class ZIZUZA_API ApiItemArray : public ApiHandleArray<ApiItem>
{
};

class ZIZUZA_API ApiNodeArray : public ApiHandleArray<ApiNode>
{
};

// Library, system and type information. Texts and arrays returned live in storage of the
// library; those rebuilt per call are per calling thread and valid until that thread calls the
// same operation again.
class ZIZUZA_API ApiInfo
{
public:
    ApiInfo() = delete;

    static int zizuzaVersion();
    static const char* zizuzaName();
    static const char* osVersionInfo();
    // Null out-pointers are skipped. The clock is in units of 1000 Hz.
    static void cpuInfo(const char** vendor, const char** brand, unsigned int& clock, unsigned int& cores);

    // Null for an unregistered type; the record lives as long as the library.
    static const ApiNodeInfo* nodeInfo(NodeType type);
    static const ApiNodeGraphInfo* graphInfo(NodeGraphType type);
    // Null for an unregistered type; an index beyond the type's descriptions gives the null
    // description after an error line.
    static const ApiAttributeInfo* attributeInfo(NodeType type, unsigned int index);
    static const ApiAttributeInfo* attributeInfo(NodeGraphType type, unsigned int index);
    static const ApiNodePinInfo* nodePinInfo(NodeType type, unsigned int index);
    // The graph and node types that can feed a pin of the type, in the order of their menu labels.
    static void getCompatibleTypes(NodePinType pinType, NodeGraphType*& graphTypes, unsigned long& graphTypeCount,
                                   NodeType*& nodeTypes, unsigned long& nodeTypeCount);

    // Names of the enumerations: static texts; unknown values log a line and give "" or 0.
    static const char* getAttributeTypeName(AttributeType type);
    static const char* getPinTypeName(NodePinType type);
    static const char* getGraphTypeName(NodeGraphType type);
    static const char* getNodeTypeName(NodeType type);
    static const char* getItemTypeName(const ApiItem& item);
    static const char* getAttributeName(AttributeId id);
    static AttributeId getAttributeId(const char* name);
    static const char* getAttributeIdName(AttributeId id);
    static const char* getAttributeIdName(const char* name);
    static const char* getPinName(PinId id);
    static PinId getPinId(const char* name);
    static const char* getPinIdName(PinId id);
    static const char* getPinIdName(const char* name);
};

// The value kinds of the attribute getters: a returning form by id, name and index, and a form
// that writes the caller's variable.
#define ZIZUZA_API_ITEM_GETTERS(Name, T)                                                               \
    T Name(AttributeId id) const;                                                                      \
    T Name(const char* name) const;                                                                    \
    T Name##Ix(unsigned int index) const;                                                              \
    void get(AttributeId id, T& value) const;                                                          \
    void get(const char* name, T& value) const;                                                        \
    void getIx(unsigned int index, T& value) const;

#define ZIZUZA_API_ITEM_SETTERS(ValueParameter)                                                        \
    void set(AttributeId id, ValueParameter value, bool evaluate);                                     \
    void set(const char* name, ValueParameter value, bool evaluate);                                   \
    void setIx(unsigned int index, ValueParameter value, bool evaluate);

#define ZIZUZA_API_ITEM_ARRAY_SETTERS(T)                                                               \
    void set(AttributeId id, const T* data, size_t count, bool evaluate);                              \
    void set(const char* name, const T* data, size_t count, bool evaluate);                            \
    void setIx(unsigned int index, const T* data, size_t count, bool evaluate);

#define ZIZUZA_API_ITEM_ANIMATION(T)                                                                   \
    void setAnim(AttributeId id, const ApiTimeSampling& times, const T* values, size_t count, bool evaluate);   \
    void setAnim(const char* name, const ApiTimeSampling& times, const T* values, size_t count, bool evaluate); \
    void setAnimIx(unsigned int index, const ApiTimeSampling& times, const T* values, size_t count,             \
                   bool evaluate);                                                                              \
    void setAnim(AttributeId id, const ApiTimeSampling& times, size_t numTimes, const T* values, size_t count,  \
                 bool evaluate);                                                                                \
    void setAnim(const char* name, const ApiTimeSampling& times, size_t numTimes, const T* values,              \
                 size_t count, bool evaluate);                                                                  \
    void setAnimIx(unsigned int index, const ApiTimeSampling& times, size_t numTimes, const T* values,          \
                   size_t count, bool evaluate);                                                                \
    void getAnim(AttributeId id, ApiTimeSampling& times, ApiArray<T>& values) const;                           \
    void getAnim(const char* name, ApiTimeSampling& times, ApiArray<T>& values) const;                         \
    void getAnimIx(unsigned int index, ApiTimeSampling& times, ApiArray<T>& values) const;                     \
    void getAnim(AttributeId id, ApiTimeSampling& times, size_t& numTimes, ApiArray<T>& values) const;         \
    void getAnim(const char* name, ApiTimeSampling& times, size_t& numTimes, ApiArray<T>& values) const;       \
    void getAnimIx(unsigned int index, ApiTimeSampling& times, size_t& numTimes, ApiArray<T>& values) const;

// A node or a node graph. Attributes are addressed by id, by readable name ("value" for
// A_VALUE) or by index below attrCount(). Reads never fail: a missing attribute or one of
// another type gives false, 0, zero vectors, the identity, "" or an empty view; numeric kinds
// convert into each other. Writes with evaluate set evaluate the item at once; without it the
// change stays pending (dirty) until the item's next evaluation. Either way observers learn of
// the change with ApiChangeManager::update.
class ZIZUZA_API ApiItem
{
public:
    // The element of text arrays.
    using TextPointer = const char*;

    ApiItem() = delete;
    ApiItem(const ApiItem&) = delete;
    ApiItem& operator=(const ApiItem&) = delete;

    // Identity, ownership and item trees.
    // Items go through their owner; a root graph only when a client created it.
    void destroy();
    const char* name() const;
    void setName(const char* name);
    Vec2<float> position() const;
    void setPosition(Vec2<float> position);
    void select() const;
    float time() const;
    NodePinType outType() const;
    bool isGraph() const;
    bool isNode() const;
    bool isLinker() const;
    bool isInputLinker() const;
    bool isOutputLinker() const;
    ApiNodeGraph* toGraph();
    const ApiNodeGraph* toGraph() const;
    ApiNode* toNode();
    const ApiNode* toNode() const;
    bool hasOwner() const;
    bool graphOwned() const;
    bool pinOwned() const;
    ApiNodeGraph* graphOwner() const;
    // The node of the owning pin and the pin's index in it (static pins first); null and the
    // index untouched for items no pin owns.
    ApiNode* pinOwner(unsigned int& index) const;
    // The item and everything that feeds it within its graph, each once, in creation order.
    void collectItemTree(ApiItemArray& items);
    void deleteUnconnectedItems() const;
    int version() const;
    void setPluginData(void* data);
    void* pluginData() const;
    void setPluginDataStr(const char* text);
    const char* pluginDataStr() const;

    // Attribute addressing, dirty flags, copying and resetting.
    unsigned int attrCount() const;
    bool hasAttr(AttributeId id) const;
    bool hasAttr(const char* name) const;
    bool findAttr(AttributeId id, unsigned int& index) const;
    bool findAttr(const char* name, unsigned int& index) const;
    AttributeId attrId(const char* name) const;
    AttributeId attrIdIx(unsigned int index) const;
    const char* attrName(AttributeId id) const;
    const char* attrNameIx(unsigned int index) const;
    AttributeType attrType(AttributeId id) const;
    AttributeType attrType(const char* name) const;
    AttributeType attrTypeIx(unsigned int index) const;
    const ApiAttributeInfo* attrInfo(AttributeId id) const;
    const ApiAttributeInfo* attrInfo(const char* name) const;
    const ApiAttributeInfo* attrInfoIx(unsigned int index) const;
    bool attrAreDirty() const;
    bool isDirtyAttr(AttributeId id) const;
    bool isDirtyAttr(const char* name) const;
    bool isDirtyAttrIx(unsigned int index) const;
    // Source and target must agree in type and array form; otherwise the target stays as it is.
    void copyAttrFrom(AttributeId id, const ApiItem& source, AttributeId sourceId, bool evaluate);
    void copyAttrFrom(AttributeId id, const ApiItem& source, const char* sourceName, bool evaluate);
    void copyAttrFromIx(AttributeId id, const ApiItem& source, unsigned int sourceIndex, bool evaluate);
    // Every attribute both items have in the same type and array form.
    void copyAttrFrom(const ApiItem& source, bool evaluate);
    void clearAllAttr(bool evaluate);
    void clearAttr(AttributeId id, bool evaluate);
    void clearAttr(const char* name, bool evaluate);
    void clearAttrIx(unsigned int index, bool evaluate);

    // Getters.
    ZIZUZA_API_ITEM_GETTERS(getBool, bool)
    ZIZUZA_API_ITEM_GETTERS(getInt, int)
    ZIZUZA_API_ITEM_GETTERS(getInt2, Vec2<int>)
    ZIZUZA_API_ITEM_GETTERS(getInt3, Vec3<int>)
    ZIZUZA_API_ITEM_GETTERS(getInt4, Vec4<int>)
    ZIZUZA_API_ITEM_GETTERS(getFloat, float)
    ZIZUZA_API_ITEM_GETTERS(getFloat2, Vec2<float>)
    ZIZUZA_API_ITEM_GETTERS(getFloat3, Vec3<float>)
    ZIZUZA_API_ITEM_GETTERS(getFloat4, Vec4<float>)
    ZIZUZA_API_ITEM_GETTERS(getMatrix, Matrix<float>)
    ZIZUZA_API_ITEM_GETTERS(getString, const char*)
    ZIZUZA_API_ITEM_GETTERS(getBoolArray, ApiArray<bool>)
    ZIZUZA_API_ITEM_GETTERS(getIntArray, ApiArray<int>)
    ZIZUZA_API_ITEM_GETTERS(getInt2Array, ApiArray<Vec2<int>>)
    ZIZUZA_API_ITEM_GETTERS(getInt3Array, ApiArray<Vec3<int>>)
    ZIZUZA_API_ITEM_GETTERS(getInt4Array, ApiArray<Vec4<int>>)
    ZIZUZA_API_ITEM_GETTERS(getFloatArray, ApiArray<float>)
    ZIZUZA_API_ITEM_GETTERS(getFloat2Array, ApiArray<Vec2<float>>)
    ZIZUZA_API_ITEM_GETTERS(getFloat3Array, ApiArray<Vec3<float>>)
    ZIZUZA_API_ITEM_GETTERS(getFloat4Array, ApiArray<Vec4<float>>)
    ZIZUZA_API_ITEM_GETTERS(getMatrixArray, ApiArray<Matrix<float>>)
    ZIZUZA_API_ITEM_GETTERS(getStringArray, ApiArray<const char*>)
    ZIZUZA_API_ITEM_GETTERS(getByteArray, ApiArray<unsigned char>)

    // Setters of single values; a value the attribute's type does not take is dropped.
    ZIZUZA_API_ITEM_SETTERS(bool)
    ZIZUZA_API_ITEM_SETTERS(int)
    ZIZUZA_API_ITEM_SETTERS(const Vec2<int>&)
    ZIZUZA_API_ITEM_SETTERS(const Vec3<int>&)
    ZIZUZA_API_ITEM_SETTERS(const Vec4<int>&)
    ZIZUZA_API_ITEM_SETTERS(float)
    ZIZUZA_API_ITEM_SETTERS(const Vec2<float>&)
    ZIZUZA_API_ITEM_SETTERS(const Vec3<float>&)
    ZIZUZA_API_ITEM_SETTERS(const Vec4<float>&)
    ZIZUZA_API_ITEM_SETTERS(const Matrix<float>&)
    ZIZUZA_API_ITEM_SETTERS(const char*)

    // Setters of whole arrays: the elements are copied; a null pointer or count 0 empties the
    // attribute. Null texts inside a text array and counts that cannot be allocated are refused.
    ZIZUZA_API_ITEM_ARRAY_SETTERS(bool)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(int)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Vec2<int>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Vec3<int>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Vec4<int>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(float)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Vec2<float>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Vec3<float>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Vec4<float>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(Matrix<float>)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(TextPointer)
    ZIZUZA_API_ITEM_ARRAY_SETTERS(unsigned char)

    // Regular animations: the values at the sample indexes of the time sampling, one per sample
    // (or, with numTimes above 0, numTimes per array element, grouped per element). Sample times
    // must ascend strictly within less than one period. getAnim returns views of the installed
    // animation, valid until it is replaced or cleared.
    ZIZUZA_API_ITEM_ANIMATION(bool)
    ZIZUZA_API_ITEM_ANIMATION(float)
    ZIZUZA_API_ITEM_ANIMATION(Vec2<float>)
    ZIZUZA_API_ITEM_ANIMATION(Vec3<float>)
    ZIZUZA_API_ITEM_ANIMATION(Vec4<float>)
    ZIZUZA_API_ITEM_ANIMATION(Matrix<float>)
    void clearAnim(AttributeId id);
    void clearAnim(const char* name);
    void clearAnimIx(unsigned int index);
    void evaluate();
};

#undef ZIZUZA_API_ITEM_GETTERS
#undef ZIZUZA_API_ITEM_SETTERS
#undef ZIZUZA_API_ITEM_ARRAY_SETTERS
#undef ZIZUZA_API_ITEM_ANIMATION

class ZIZUZA_API ApiNode : public ApiItem
{
public:
    // A new node of the type in the graph; null for an unknown type.
    static ApiNode* create(NodeType type, ApiNodeGraph& graph, bool configurePins);
    NodeType type() const;
};

class ZIZUZA_API ApiNodeGraph : public ApiItem
{
public:
    // A new graph of the type inside owner; null for an unknown type.
    static ApiNodeGraph* create(NodeGraphType type, ApiNodeGraph& owner);
    NodeGraphType type() const;
};

// A graph without owner: the top of an item tree, with its animation time.
class ZIZUZA_API ApiRootNodeGraph : public ApiNodeGraph
{
public:
    // A new, empty root graph that the client owns and ends with destroy().
    static ApiRootNodeGraph* create(int version);
    // Applies the time to every animated attribute of the tree; with sendUpdate the change
    // manager's update follows.
    void updateTime(float time, bool sendUpdate);
    // First and last time of all animations in the tree; (0, 0) without any.
    Vec2<float> animationTimeSpan() const;
};

class ZIZUZA_API ApiChangeManager
{
public:
    ApiChangeManager() = delete;
    // Tells the update observers (render targets among them) about the changes so far: the end
    // of a client's batch of edits.
    static void update();
};

} // namespace Zizuza
