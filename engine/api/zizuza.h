#pragma once
// The engine library's exported interface, namespace Zizuza. Only pointers, C strings, plain
// records (ApiRecords.h, ApiInfoRecords.h) and the handle arrays cross it; nothing is thrown
// across it.
//
// Building a client: the header compiles as C++11 or later (the library itself is C++17) and
// includes the engine's record headers by their paths below the engine folder ("base/...",
// "image/...", "nodes/...", "render/..."). `cmake --install` puts this header and those records
// under <prefix>/include/zizuza (this one as api/zizuza.h), the library and its resource file
// zizuza.dat into <prefix>/lib (the library reads the file beside itself) and a CMake package:
//     find_package(zizuza REQUIRED)
//     target_link_libraries(client PRIVATE zizuza::zizuza)   // and #include <api/zizuza.h>
// examples/client/main.cpp is a complete client built that way.
//
// Item handles (ApiItem, ApiNode, ApiNodeGraph, ApiRootNodeGraph) are the engine's own items
// seen through these classes: there is no wrapper and no handle table. Every member accepts a
// null handle: it logs "Tried to access null item" and works on the engine's null node, so a
// client never crashes on a handle it did not check. Texts and arrays read from an item point
// into the item's own storage: never free them, never write through them, and fetch them again
// after the value changes.
//
// Threads. Each call below names its rule; rendering runs on the library's own threads.
// - Editing thread: the thread that builds and edits the scene; one thread at a time makes these
//   calls (a client with several editing threads serialises them with a lock of its own), and
//   the handles, texts and arrays they return are its own to use. Every member of the item
//   classes (ApiItem, ApiNode, ApiNodeGraph, ApiRootNodeGraph) is an editing call unless it says
//   otherwise. The library holds its edit lock (its change manager's lock) over every change an
//   editing call makes; the editing thread reads items without it.
// - Any thread: at any time, also while the editing thread edits. A call that reads items takes
//   the edit lock for as long as it reads them (and so waits for a change in progress); the
//   others do not wait for edits. A handle given to such a call (a render target node, a
//   material to preview) must name an item that the editing thread does not delete meanwhile.
// - Starting thread: the thread that started the library.
// Change observers (ApiChangeManager) run inside the edit lock: from one, make no call that waits
// for the message thread (windows, projects) or for a running render notification callback (the
// callback setters). A log procedure makes no call into the library.
//
// Units and usable values:
// - Distances and positions are metres (the camera's P_POSITION and P_TARGET, P_FOCAL_DEPTH),
//   the camera's field of view P_FOV is the horizontal angle in degrees, times are seconds.
// - The film holds light as the sky delivers it: the daylight environment (NT_ENV_DAYLIGHT) at
//   P_POWER 1 is the sky model's luminance in candela per square metre: the sunlit faces of a
//   light grey box come out near 24000, its faces in the shade of the sun near 1500. P_POWER
//   scales sun and sky (0.001 to 1000).
// - Emitting materials: P_POWER (default 100) is the emitter's total power in watts, spread over
//   its area; with P_SURFACE_BRIGHTNESS on it is the brightness of each square metre instead.
// - The imager (P_IMAGER of the render target, NT_IMAGER_CAMERA) multiplies the film by
//   P_EXPOSURE (0.001 to 4096, default 1) and its white point P_WHITE_BALANCE; a displayed
//   value of 1 is white. With the defaults (power 1, exposure 1) every daylight render is pure
//   white: for daylight choose power x exposure near 3e-5, e.g. P_POWER 0.001 on the sky and
//   P_EXPOSURE 0.03 on the imager (sunlit light grey then shows at about 0.85 of white).
//   Note the sky is black below the horizon.

#include <cstddef>
#include <cstdint>

#include "base/ApiRecords.h"
#include "image/ImageType.h"
#include "image/RenderPassId.h"
#include "nodes/ApiInfoRecords.h"
#include "render/RenderPassStats.h"

#define ZIZUZA_API __attribute__((visibility("default")))

namespace Zizuza {

using ::AttributeId;
using ::AttributeType;
using ::BlendingModeId;
using ::ImageType;
using ::NodeGraphType;
using ::NodePinType;
using ::NodeType;
using ::PinId;
using ::RenderPassGroupId;
using ::RenderPassId;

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
// The calling thread is the starting thread.
ZIZUZA_API bool apiMode_Shared_start(const char* clientIdentifier, bool startMessageThread, const char** errorText);
// Any thread.
ZIZUZA_API bool apiMode_Shared_isStarted();
// Stops a started library; from the thread that started it. Render engine calls that other
// threads have in flight end first (the stop waits at most 10 s for them); from then on until the
// next start, the ApiRenderEngine members that reach the engine do nothing and answer their
// failure value, so a host thread that still polls the engine meets no freed data.
ZIZUZA_API void apiMode_Shared_exit();
// Kept for clients built against earlier versions: scripted graphs from scene files now always
// run their scripts, in a sandbox without processes, native code or files outside the project.
// Any thread.
ZIZUZA_API void apiMode_Shared_allowFileScripts(bool allowed);

// The three helpers below: any thread.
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
// The record is its owner's: one thread at a time uses it (any thread), and the handles in it are
// the editing thread's, as the call that filled it says.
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

// Library, system and type information; every member: any thread. Texts and arrays returned live
// in storage of the library; those rebuilt per call are per calling thread and valid until that
// thread calls the same operation again.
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

    // The render pass catalogue. Records, names and the id list live as long as the library and
    // may be read from any thread. An unknown pass id logs a line and answers as the beauty pass.
    static const ApiRenderPassInfo& renderPassInfo(RenderPassId id);
    static const char* renderPassName(RenderPassId id);
    static const char* renderPassShortName(RenderPassId id);
    // The pin of the render passes node that switches the pass on; P_UNKNOWN for the beauty pass.
    static PinId renderPassIdToPinId(RenderPassId id);
    // Null after an error line for a value outside the enumeration.
    static const char* renderPassGroupName(RenderPassGroupId group);
    static const char* renderPassBlendingModeName(BlendingModeId mode);
    // An unknown pin logs a line and gives the beauty pass.
    static RenderPassId pinIdToRenderPassId(PinId pin);
    // Pure tests: false and P_UNKNOWN for an unknown pass; false, the id untouched, for an
    // unknown pin.
    static bool findPinIdForRenderPassId(RenderPassId id, PinId& pin);
    static bool findRenderPassIdForPinId(PinId pin, RenderPassId& id);
    // Every pass id in catalogue order: the same array on every call.
    static const RenderPassId* getAllRenderPassIds(unsigned long& count);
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

// A node or a node graph; every member: editing thread. Attributes are addressed by id, by readable
// name ("value" for A_VALUE) or by index below attrCount(). Reads never fail: a missing attribute
// or one of another type gives false, 0, zero vectors, the identity, "" or an empty view; numeric
// kinds convert into each other. Writes with evaluate set evaluate the item at once; without it the
// change stays pending (dirty) until the item's next evaluation. Either way observers learn of the
// change with ApiChangeManager::update. An evaluation that loads a file blocks until it is read: a
// mesh node given A_FILENAME reads a 130 MB OBJ file of 2.25 million quads in about 1 s.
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
    // The item's creation id: the first item the library makes gets 1, each later one the next,
    // so no two items of a process share it. A handle kept across edits still names its item
    // only while this id is the one kept with it: a new item may take a deleted one's address.
    // The null node's id for a null handle.
    int32_t itemId() const;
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

// Pins are addressed by PinId (static pins only), by name (static pins first, then dynamic
// pins; exact and case-sensitive) or by index (the Ix forms: static pins 0 to S-1, dynamic pins
// S to S+D-1). A pin the node lacks answers as the engine's null pin does ("unknown", no input,
// type PT_UNKNOWN) after the node system's lines; nothing fails hard.
#define ZIZUZA_API_PIN_QUERY(Result, Name)                                                             \
    Result Name(PinId id) const;                                                                       \
    Result Name(const char* pinName) const;                                                            \
    Result Name##Ix(unsigned int index) const;

// Pin values: the returning getter, the getter into the caller's variable and the setter, each
// by id, name and index. evaluate evaluates the value node at once (no flush).
#define ZIZUZA_API_PIN_VALUE(Suffix, T, In)                                                            \
    T getPin##Suffix(PinId id) const;                                                                  \
    T getPin##Suffix(const char* pinName) const;                                                       \
    T getPin##Suffix##Ix(unsigned int index) const;                                                    \
    void getPinValue(PinId id, T& value) const;                                                        \
    void getPinValue(const char* pinName, T& value) const;                                             \
    void getPinValueIx(unsigned int index, T& value) const;                                            \
    void setPinValue(PinId id, In value, bool evaluate);                                               \
    void setPinValue(const char* pinName, In value, bool evaluate);                                    \
    void setPinValueIx(unsigned int index, In value, bool evaluate);

// Every member: editing thread.
class ZIZUZA_API ApiNode : public ApiItem
{
public:
    // A new node of the type in the graph, with default input nodes for its pins when
    // configurePins is set; null for an unknown or internal type.
    static ApiNode* create(NodeType type, ApiNodeGraph& ownerGraph, bool configurePins);
    // Only node types with dynamic pins accept; a used name gets "_2", "_3", ...
    bool addDynamicPinForLoading(NodePinType type, const char* name);
    const ApiNodeInfo* info() const;
    NodeType type() const;
    // Gives every pin without input the default node its pin record names.
    void configureEmptyPins();
    unsigned int pinCount() const;
    size_t staticPinCount() const;
    size_t dynPinCount() const;

    // Pure tests: no line of their own.
    bool hasPin(PinId id) const;
    bool hasPin(const char* pinName) const;
    bool hasPinIx(unsigned int index) const;
    bool findPin(PinId id, unsigned int& index) const;
    bool findPin(const char* pinName, unsigned int& index) const;
    PinId pinId(const char* pinName) const;
    PinId pinIdIx(unsigned int index) const;
    const char* pinName(PinId id) const;
    const char* pinNameIx(unsigned int index) const;
    ZIZUZA_API_PIN_QUERY(const char*, pinLabel)
    ZIZUZA_API_PIN_QUERY(NodePinType, pinType)
    ZIZUZA_API_PIN_QUERY(const ApiNodePinInfo*, pinInfo)

    // Connections. A null source is always accepted (it disconnects). With doCycleCheck a
    // connection that would make the node feed itself, also through sub-graphs, is refused.
    bool canConnectTo(PinId id, const ApiNode* sourceNode, bool doCycleCheck) const;
    bool canConnectTo(const char* pinName, const ApiNode* sourceNode, bool doCycleCheck) const;
    bool canConnectToIx(unsigned int index, const ApiNode* sourceNode, bool doCycleCheck) const;
    void connectTo(PinId id, ApiNode* sourceNode, bool evaluate, bool doCycleCheck);
    void connectTo(const char* pinName, ApiNode* sourceNode, bool evaluate, bool doCycleCheck);
    void connectToIx(unsigned int index, ApiNode* sourceNode, bool evaluate, bool doCycleCheck);
    // The pin's direct input (possibly a linker node).
    ZIZUZA_API_PIN_QUERY(ApiNode*, connectedNode)
    // The first node that is not a linker, following linkers.
    ZIZUZA_API_PIN_QUERY(ApiNode*, inputNode)
    // The node or graph the pin owns; null for a pin that is only connected.
    ZIZUZA_API_PIN_QUERY(ApiItem*, ownedItem)
    ApiNode* createInternal(PinId id, NodeType type, bool configurePins, bool evaluate);
    ApiNode* createInternal(const char* pinName, NodeType type, bool configurePins, bool evaluate);
    ApiNode* createInternalIx(unsigned int index, NodeType type, bool configurePins, bool evaluate);
    ApiNodeGraph* createInternal(PinId id, NodeGraphType type, bool evaluate);
    ApiNodeGraph* createInternal(const char* pinName, NodeGraphType type, bool evaluate);
    ApiNodeGraph* createInternalIx(unsigned int index, NodeGraphType type, bool evaluate);
    // A copy of the item (with what its pins own) becomes the pin's own item; null when refused.
    ApiItem* copyFrom(PinId id, const ApiItem* sourceItem, bool evaluate);
    ApiItem* copyFrom(const char* pinName, const ApiItem* sourceItem, bool evaluate);
    ApiItem* copyFromIx(unsigned int index, const ApiItem* sourceItem, bool evaluate);
    // The nodes whose pins this node feeds and those pins' names. pinNames points into one array
    // shared by all calls: valid until the next call of destinationNodes by anyone.
    void destinationNodes(ApiNodeArray& nodes, const char**& pinNames) const;

    // Values of input pins, read from and written to the value node that feeds the pin; ranges
    // and enum values of the pin apply. Texts returned live in the value node.
    ZIZUZA_API_PIN_VALUE(Bool, bool, bool)
    ZIZUZA_API_PIN_VALUE(Float, float, float)
    ZIZUZA_API_PIN_VALUE(Float2, Vec2<float>, Vec2<float>)
    ZIZUZA_API_PIN_VALUE(Float3, Vec3<float>, Vec3<float>)
    ZIZUZA_API_PIN_VALUE(Int, int, int)
    ZIZUZA_API_PIN_VALUE(Int2, Vec2<int>, Vec2<int>)
    ZIZUZA_API_PIN_VALUE(Int3, Vec3<int>, Vec3<int>)
    ZIZUZA_API_PIN_VALUE(Matrix, Matrix<float>, const Matrix<float>&)
    ZIZUZA_API_PIN_VALUE(String, const char*, const char*)
    // Takes no action.
    void storeToDb();
};

#undef ZIZUZA_API_PIN_QUERY
#undef ZIZUZA_API_PIN_VALUE

// Every member: editing thread, but closeWindow.
class ZIZUZA_API ApiNodeGraph : public ApiItem
{
public:
    // A new graph of the type inside owner; null for an unknown or internal type.
    static ApiNodeGraph* create(NodeGraphType type, ApiNodeGraph& owner);
    const ApiNodeGraphInfo* info() const;
    NodeGraphType type() const;
    // Arrays are refilled: the buffer they held is released first.
    void getOwnedItems(ApiItemArray& items) const;
    void getInputNodes(ApiNodeArray& nodes) const;
    void getOutputNodes(ApiNodeArray& nodes) const;
    void findNodes(NodeType type, ApiNodeArray& nodes, bool recursive) const;
    ApiNode* findFirstNode(NodeType type) const;
    ApiNode* findFirstOutputNode(NodePinType type) const;
    void findItemsByName(const char* name, ApiItemArray& items, bool recursive) const;
    void recenter(Vec2<float> center);
    void clear();
    // Copies all items of source; copiedItems (when given) receives the copy of each origItems
    // entry, null where one was not copied. origItems must be owned by source.
    void copyFrom(const ApiNodeGraph& source, const ApiItem* const* origItems, size_t origCount,
                  ApiItemArray* copiedItems);
    ApiItem* copyFrom(const ApiItem& item);
    // The item and everything that feeds it; answers the copy of the root.
    ApiItem* copyItemTree(const ApiItem& rootItem);
    // The listed items, which must share one owner, with the connections among them.
    void copyFrom(const ApiItem* const* sourceItems, size_t sourceCount, ApiItemArray* sourceCopies,
                  const ApiItem* const* origItems, size_t origCount, ApiItemArray* origCopies);
    ApiNodeGraph* groupItems(ApiItem* const* items, size_t count, bool sendUpdate);
    void ungroup(bool sendUpdate, ApiItemArray* ungrouped);
    void unfold(bool recursive);
    // Runs the modal node graph window of this graph on the message thread and blocks until it is
    // closed; a second call while it is open returns at once. Without a display, before the start
    // or after the stop, an error line and nothing else. Never call it from the message thread's
    // own callbacks of a client that dispatches the library's messages itself.
    void showWindow(bool unfold);
    // Ends the running node graph window; any thread.
    static void closeWindow();
};

// A span of animation time in seconds.
struct TimeSpan
{
    float start;
    float end;

    bool operator==(const TimeSpan& other) const { return start == other.start && end == other.end; }
};

// A graph without owner: the top of an item tree, with its version, animation time and files.
// Every member: editing thread, but closeDbWindow.
class ZIZUZA_API ApiRootNodeGraph : public ApiNodeGraph
{
public:
    // A new, empty root graph that the client owns and ends with destroy().
    static ApiRootNodeGraph* create(unsigned int version);
    // Empties the graph; the version is at most the library's.
    void init(unsigned int version);
    void convertAndEvaluate();
    // First and last time of all animations in the tree; (0, 0) without any.
    TimeSpan animationTimeSpan() const;
    // Applies the time to every animated attribute of the tree; with evaluate the change
    // manager's update follows.
    void updateTime(float time, bool evaluate);
    // Loads an RVS scene file or a DRUX package (by its extension, in any case) into the graph.
    bool import(const char* path, unsigned int& version);
    // Loads RVS text of length bytes; baseFileName names the folder of relative file references.
    bool import(const char* data, size_t length, const char* baseFileName, unsigned int& version);
    // The graph as RVS text, valid until the next call.
    const char* exportToString(const char* basePath, bool relativePaths) const;
    // The material database window of this graph, opened on the message thread (the caller
    // waits for that, not for the window to close); one window at a time: another graph's call
    // closes the showing one. The callback runs on the message thread, with closed true when the
    // window is closed. Without a display, before the start or after the stop, an error line and
    // nothing else.
    void showDbWindow(void (*callback)(void* userData, bool closed), void* userData, bool flag);
    // Hides the window (destroy: deletes it); any thread, the caller waits for the message thread.
    static void closeDbWindow(bool destroy);
};

// How the images delivered while rendering are tonemapped. Every kind has the primaries of
// Rec. 709 (sRGB) with an equal-energy white point (illuminant E, not D65): a white surface under
// the film's white light has R = G = B. Exposure and white balance apply to all three.
enum TonemapType : int32_t
{
    // 8-bit RGBA (LDR_RGBA) of display values: exposure, white balance, the imager's response
    // curve, gamma, saturation, vignetting and highlight handling, clamped to 0..255.
    LDR_TONEMAP = 0,
    // Float RGBA (HDR_RGBA) of the same display values, not clamped: above 1 where the response
    // curve is "Linear/Off" and a pixel is brighter than white; never negative.
    HDR_TONEMAP = 1,
    // Float RGBA (HDR_RGBA) of the linear film: film x exposure x white balance (plus the
    // post-processing glow on the beauty pass), without response curve, gamma, saturation or
    // vignetting. Colours outside the Rec. 709 gamut (the sky's deep blue) keep small negative
    // channels; nothing is clamped. Info passes: see ApiRenderImage. The library's EXR files
    // state these primaries with white point E in their chromaticities attribute.
    HDR_TONEMAP_LINEAR = 2,
};

// Where the shutter interval lies around the current time.
enum ShutterIntervalAlignment : int32_t
{
    BEFORE = 1,
    SYMMETRIC = 2,
    AFTER = 3,
};

enum SubSampleMode : int32_t
{
    SS_1X1 = 1,
    SS_2X2 = 2,
    SS_4X4 = 4,
};

enum ClayMode : int32_t
{
    NONE = 0,
    GREY = 1,
    COLOR = 2,
};

enum PreviewType : int32_t
{
    PLANE = 1,
    SPHERE = 2,
};

// One image of one render pass. Pixels of images from getAndLockAllRenderImages stay valid until
// the matching unlockRenderImages; those of a synchronous tonemap until freeRenderImage. Never
// write through buffer.
//
// Layout: size.y rows, the top row of the image first; row y starts at buffer + y * pitch and
// holds size.x pixels of 4 bytes (LDR_RGBA: R, G, B, A) or 16 bytes (HDR_RGBA: four floats
// R, G, B, A); the bytes between the last pixel and the next row belong to nobody.
//
// Info passes (RENDER_PASS_INFO_OFFSET and above) hold what the render passes node stores,
// whatever the tonemap type (which only chooses float or 8-bit pixels). With its "Tonemap" pin
// P_APPLY_TONEMAPPING on (the default) they are mapped as below; with it off they are raw (so
// are the images of the info kernel NT_KERN_INFO under HDR_TONEMAP_LINEAR; its other tonemap
// types map):
// - Geometric, shading and vertex normals (facing the camera) and the texture tangent:
//   world-space unit vectors; mapped 0.5 + 0.5 v per channel (0.5 where no surface was hit),
//   raw -1..1 (0 there).
// - Z-depth: the hit's distance along the camera's view axis in metres (from the camera for
//   panoramic cameras), in the red channel (green and blue 0); mapped, divided by the pin
//   P_Z_DEPTH_MAX (5 m by default) and clamped to 0..1; 0 where no surface was hit.
// - Position: world-space metres, mapped or not. UV coordinates (u, v, w): mapped, divided by
//   P_UV_MAX and clamped to 0..1. Motion vector: pixels moved over the shutter interval (x
//   right, y down); mapped 0.5 + 0.5 v / P_MAX_SPEED, clamped.
// - Material, object and render layer ids: a colour per id; render layer mask and ambient
//   occlusion (1 unoccluded): 0..1.
struct ApiRenderImage
{
    // LDR_RGBA after LDR_TONEMAP, HDR_RGBA after HDR_TONEMAP and HDR_TONEMAP_LINEAR.
    ImageType type;
    // Tonemapped with HDR_TONEMAP_LINEAR.
    bool isLinear;
    Vec2<uint32_t> size;
    // Bytes from one row to the next, at least size.x times the pixel's bytes; rows are 16-byte
    // aligned.
    uint32_t pitch;
    const void* buffer;
    RenderPassId renderPassId;
    float blendedSamples;
    float calculatedSamples;
    // 0 when the region covers the whole image.
    float regionSamples;
    // The pass's sample goal, as its statistics give it, in lent and synchronous images alike.
    float maxSamples;
    // Samples of all pixels together per second.
    float samplesPerSecond;
    // Seconds.
    float renderTime;
    // The change level the image shows (see getCurrentChangeLevel).
    uint64_t changeLevel;
    uint32_t subSampleMode;
    bool alphaChannel;
    bool premultipliedAlpha;
    bool keepEnvironment;
    // Keeps a synchronously tonemapped image alive; null in lent images.
    void* internalResult;
};

// The engine's one render target seen by a client: what renders, how, the notifications of new
// images and failures, the images and statistics, the devices and the render controls. All members
// are static and none throws. Every member: any thread, but the setters that change the project's
// settings or the preferences (each says so): editing thread. Of the any-thread members, those that
// read items (setRenderTargetNode, pick, previewMaterial and the getters of the project's settings
// and the preferences) and stopRendering take the edit lock; the others wait for an edit only when
// they make the engine or its render target. The render target stays in place while a call works on
// it: a stop from another thread waits for that call to end. The new-image and failure callbacks
// come on a notification thread of the library with no engine lock held, so they may call back into
// this interface; a callback replaced or removed is not called again once the setter has returned
// (except from inside that very callback, whose call is already running). The user data must stay
// valid until then.
//
// Rendering starts when setRenderTargetNode names a render target node, and again after every
// ApiChangeManager::update that changes what it shows; every change it takes (and a restart)
// raises the change level.
// A render is finished when getAllRenderPassesStatistics reports the current change level
// (getCurrentChangeLevel) and every pass in it is finished(): poll both (or check them from
// the new image callback) until then, and stop on isRenderFailure. Statistics of an older level
// describe the scene before the last edits; before the first samples the list is empty or its
// passes are at 0 of 0 samples, which is not finished. examples/client/main.cpp waits so.
class ZIZUZA_API ApiRenderEngine
{
public:
    enum RenderPriority : int32_t
    {
        PRIORITY_LOW = 0,
        PRIORITY_MEDIUM = 1,
        PRIORITY_HIGH = 2,
        PRIORITY_COUNT = 3,
    };

    enum ImageTypeSaving : int32_t
    {
        IMAGETYPE_PNG8 = 0,
        IMAGETYPE_PNG16 = 1,
        IMAGETYPE_EXR = 2,
        IMAGETYPE_EXRTONEMAPPED = 3,
    };

    // One hit of a pick.
    struct PickIntersection
    {
        // The node whose pin connects the picked material, and that pin's index (static pins
        // first); null and 0 when there is none.
        ApiNode* node;
        uint32_t pinIndex;
        // Along the camera ray.
        float depth;
        Vec3<float> position;
        Vec3<float> secondVector;
        Vec3<float> thirdVector;
    };

    ApiRenderEngine() = delete;

    // Render target. Null clears it; a node that is not a render target node is refused. Reads the
    // node graph under the edit lock. Blocks while the scene compiles (geometry, hierarchies,
    // emitters), also with an async update callback: 7.3 s for a mesh of 2.25 million quads in the
    // Release build on 15 CPUs, about 3 us a quad. A client that must stay responsive sets the
    // target before connecting its geometry and connects it in an update with an async update
    // callback (examples/zizuza_example.cpp).
    static bool setRenderTargetNode(ApiNode* node);
    static ApiNode* getRenderTargetNode();
    static void setRenderRegion(bool active, Vec2<uint32_t> regionMin, Vec2<uint32_t> regionMax);
    static void getRenderRegion(bool& active, Vec2<uint32_t>& regionMin, Vec2<uint32_t>& regionMax);

    // Settings kept in the current project's settings graph. The setters change it: editing
    // thread. The getters: any thread (shutterTime reads the render target, the others the
    // graph under the edit lock).
    static void setShutterTime(float shutterTime);
    static float shutterTime();
    static void setShutterTimeAlignment(ShutterIntervalAlignment alignment);
    static ShutterIntervalAlignment shutterTimeAlignment();
    static void setSubSampleMode(SubSampleMode mode);
    static SubSampleMode getSubSampleMode();
    static void setClayMode(ClayMode mode);
    static ClayMode clayMode();

    // Asynchronous tonemapping and change levels.
    static void setAsyncTonemapType(TonemapType type);
    static TonemapType asyncTonemapType();
    // Duplicates keep their first place; an empty array is refused.
    static bool setAsyncTonemapRenderPasses(const ApiArray<RenderPassId>& passes);
    static void asyncTonemapRenderPasses(ApiArray<RenderPassId>& passes);
    static void freeTonemapPasses(ApiArray<RenderPassId>& passes);
    // The render target's latest change level; images and statistics say which level they show,
    // so a client that compares knows whether they already show its last edits.
    static uint64_t getCurrentChangeLevel();
    static uint64_t getRenderImageChangeLevel();
    static uint64_t getRenderRestartedChangeLevel();
    // With a callback, scene updates compile asynchronously and the callback gets the change level
    // of each finished update (on the compiler's thread, or on the caller's before the update
    // returns when there was nothing to compile; always with the render target locked: it makes
    // no call into the library).
    static void setAsyncUpdateCallback(void (*callback)(uint64_t changeLevel, void* userData), void* userData);
    static bool updatesAreAsync();

    // Notifications.
    static bool isImageReady();
    static void resetImageReady();
    static bool isRenderFailure();
    static void resetRenderFailure();
    static void setOnNewImageAvailableCallback(void (*callback)(void* userData), void* userData);
    static void setOnRenderFailureCallback(void (*callback)(void* userData), void* userData);

    // Images and statistics. A successful getAndLockAllRenderImages lends the images to the
    // calling thread until that thread's unlockRenderImages (an unlock ends the thread's latest
    // lend); meanwhile the render target keeps its results (for a bounded time) and the lent
    // pixels stay valid, however long they are held. The array itself is released with
    // freeRenderImages.
    static bool getAndLockAllRenderImages(ApiArray<ApiRenderImage>& images);
    static void unlockRenderImages();
    static bool synchronousTonemap(RenderPassId pass, TonemapType type, ApiRenderImage& image);
    // Passes without samples are left out.
    static bool synchronousTonemapAllRenderPasses(TonemapType type, ApiArray<ApiRenderImage>& images);
    static void freeRenderImage(ApiRenderImage& image);
    static void freeRenderImages(ApiArray<ApiRenderImage>& images);
    // The image size, the change level the statistics describe (0 before any result) and one
    // record per rendered pass, into an array the library allocates.
    static void getAllRenderPassesStatistics(Vec2<uint32_t>& size, uint64_t& changeLevel,
                                             ApiArray<RenderPassStats>& statistics);
    static void freeRenderPassStatistics(ApiArray<RenderPassStats>& statistics);

    // Material preview into sizeX * sizeY 8-bit RGBA pixels; blocks until rendered. The material
    // is read under the edit lock, the render waited for without it.
    static bool previewMaterial(const ApiNode* node, uint32_t sizeX, uint32_t sizeY, uint32_t maxSamples,
                                float objectSize, PreviewType type, uint8_t* buffer);

    // Statistics of the render target's devices and compiled scene.
    static void getMemoryUsage(uint64_t& usedDeviceMemory, uint64_t& freeDeviceMemory, uint64_t& totalDeviceMemory,
                               uint32_t& displacementTriangles, uint32_t& triangles, uint32_t& hairSegments,
                               uint32_t& meshes);
    static void getTexturesStatistic(size_t& rgb32, size_t& rgb64, size_t& grey8, size_t& grey16);

    // Devices, counted from 0.
    static uint32_t getDeviceCount();
    static uint32_t getDeviceComputeModel(uint32_t index);
    static const char* getDeviceName(uint32_t index);
    static bool isSupportedDevice(uint32_t index);
    static bool getRenderDeviceActivity(uint32_t index);
    // At most 12 devices are active at once.
    static void setRenderDeviceActivity(uint32_t index, bool active);
    static bool deviceUsesPriority(uint32_t index);
    static void setDeviceUsingPriority(uint32_t index, bool use);
    static uint32_t integrationSleepTime(uint32_t index);
    static void setIntegrationSleepTime(uint32_t index, uint32_t sleepTime);
    // Kept in the preferences: an engine created later starts with it. The setter and the save
    // change the project's settings and the preferences: editing thread.
    static RenderPriority renderPriority();
    static void setRenderPriority(RenderPriority priority);
    static void saveRenderDeviceConfig();

    // Out-of-core memory; all figures in bytes. Kept in the preferences: enabling and disabling
    // change them (editing thread); the getters read them under the edit lock.
    static bool outOfCoreEnabled();
    static void enableOutOfCore(uint64_t ramLimit, uint64_t gpuHeadroom);
    static void disableOutOfCore();
    static void getOutOfCoreMemoryUsage(uint64_t& used, uint64_t& ramLimit, uint64_t& processMemory,
                                        uint64_t& usedSystemMemory, uint64_t& totalSystemMemory);
    static uint64_t getOutOfCoreGpuHeadroom();

    // Render control.
    static void pauseRendering();
    static void continueRendering();
    static bool isRenderingPaused();
    static void restartRendering();
    // Deletes the render target; the next operation that needs one creates it anew. Takes the edit
    // lock, so a flush or a pick in progress ends first, and waits for the other calls working on
    // the target.
    static void stopRendering();

    // Picking blocks until the render threads answered: never from a thread they wait for. It
    // holds the edit lock from the request until the hits are read, so the nodes it returns were
    // alive then (an edit since the last ApiChangeManager::update leaves them null).
    static uint32_t pick(uint32_t x, uint32_t y, bool filterDuplicates, PickIntersection* intersections,
                         uint32_t size);
    static bool pickWhitePoint(uint32_t x, uint32_t y, Vec3<float>& whitePoint);

    // Enumerator names; "???" after an error line for other values.
    static const char* toString(ImageTypeSaving type);
    static const char* toString(RenderPriority priority);
};

// Observation of items and the flush after a batch of edits. Observing and update: editing
// thread; the forms of stopObserving that name no item: any thread.
class ZIZUZA_API ApiChangeManager
{
public:
    enum EventType : int32_t
    {
        ITEM_ADDED = 1,
        ITEM_DELETE = 2,
        CONNECTION_CHANGED = 4,
        DESTINATION_ADDED = 8,
        PINS_CHANGED = 16,
        ITEM_VALUE_CHANGED = 32,
        ITEM_NAME_CHANGED = 64,
        ITEM_MOVED = 128,
        LINKER_ORDER_CHANGED = 256,
    };

    // Valid only during the callback.
    struct ChangeEvent
    {
        int32_t type;
        // The node whose pin owns the item, or the graph that owns it; null without owner.
        ApiItem* owner;
        uint32_t ownerPinIndex;
        ApiItem* item;
        // The pin a connection change names, among its node's pins.
        uint32_t pinIndex;
    };

    // Owned by the client, which keeps it in place until it stopped observing: its address is
    // the observer.
    struct Observer
    {
        void (*callback)(const ChangeEvent& event, void* userData);
        void* userData;
    };

    ApiChangeManager() = delete;
    // Events whose bit is in eventMask reach the observer on the thread that made the change,
    // inside the edit lock.
    // Observing the same item again replaces the mask.
    static void observeApiItem(const ApiItem& item, Observer& observer, int eventMask);
    static void stopObserving(const ApiItem& item, Observer& observer);
    static void stopObserving(Observer& observer);
    static void stopObserving();
    // Tells the update observers (render targets among them) about the changes so far: the end
    // of a client's batch of edits. A change to what the render target shows compiles before
    // this returns, as setRenderTargetNode does; with an async update callback it compiles on the
    // library's compiler thread instead, and a later update, setRenderTargetNode or
    // stopRendering cancels it within milliseconds.
    static void update();
};

// The current project and its settings; every member: editing thread. Handles into the project
// become invalid when it is reset or another project is loaded: ask again afterwards.
class ZIZUZA_API ApiProjectManager
{
public:
    ApiProjectManager() = delete;
    static ApiRootNodeGraph* rootNodeGraph();
    static ApiNode* applicationPreferences();
    static ApiNodeGraph* projectSettings();
    static ApiNode* previewRenderTarget();
    static ApiNode* materialBall();
    // The current project's file name, valid until the next call.
    static const char* getCurrentProject();
    // Closes the project's windows and starts a new, empty project. Runs on the message thread;
    // callers on other threads wait for it.
    static bool resetProject();
    // Loads an RVS scene or a DRUX package (by its extension, in any case) as the current
    // project; on the message thread as resetProject.
    static bool loadProject(const char* path);
    // Saves the current project: a DRUX package when the name ends in ".drux" (in any case),
    // else RVS text. False, with any previous file untouched, when the save failed.
    static bool saveProject(const char* path);
    static bool loadedFromPackage();
};

// The render cloud: the browser login, the logged-in user and uploads of the current project.
// Every member: any thread, but uploadCurrentProject, which copies the project's scene: editing
// thread.
class ZIZUZA_API ApiRenderCloudManager
{
public:
    ApiRenderCloudManager() = delete;
    // Without credentials, runs the browser login in the calling thread (blocking until the
    // login page calls back or cancelLogin); true when credentials are available afterwards.
    static bool login();
    // Ends a running login, also while it waits to retry.
    static void cancelLogin();
    // The logged-in user's name, valid until the next user, login or logout; false when
    // nobody is logged in.
    static bool user(const char*& name);
    static bool logout();
    // Queues an upload of the current project's scene and files. Non-empty GUIDs replace the
    // stored parent and root versions for this upload (null counts as empty). progress may
    // answer false to stop the upload; finished gets the new version's GUIDs (null after a
    // failure), valid during the call. Both run on background threads.
    static void uploadCurrentProject(char* parentGuid, char* rootGuid,
                                     bool (*progress)(const char* text, float fraction, void* userData),
                                     void (*finished)(bool success, char* guid, char* parentGuid, char* rootGuid,
                                                      const char* message, void* userData),
                                     void* userData);
    // Opens the render cloud's page for a new render job of the uploaded scene in the browser.
    static bool newRenderTask(char* name);
};

// The engine's log lines for the client, and the client's lines into the log; every member: any
// thread.
class ZIZUZA_API ApiLogManager
{
public:
    ApiLogManager() = delete;
    // At most 16 procedures (the library's own sinks count); each gets every finished line on the
    // thread that wrote it (render and message threads too), under the log lock: keep it short;
    // the line is valid during the call. A procedure registered twice is one entry. The stop
    // (apiMode_Shared_exit) drops every procedure.
    static bool registerLogCallbackProc(void (*proc)(const char* line));
    static bool unregisterLogCallbackProc(void (*proc)(const char* line));
    // Opens the library's log window (one for the process) and brings it to the front, on the
    // message thread; any thread, the caller waits. Without a display, before the start or after
    // the stop, an error line and nothing else.
    static void openZizuzaLogWindow();
    // The text as one line, unchanged (never read as a format).
    static void log(const char* text);
    // printf-style into at most 9999 characters; the result is written unchanged.
    static void logFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace Zizuza
