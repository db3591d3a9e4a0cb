#include "lua/LuaChecks.h"

#include <juce_core/juce_core.h>
#include <lua.hpp>

#include "base/Utf8Text.h"
#include "image/ImageBuffer.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaArrayReaders.h"
#include "lua/LuaPathAccess.h"

namespace {

constexpr const char* nodeMetatable = "zizuza.node";
constexpr const char* graphMetatable = "zizuza.nodegraph";
constexpr const char* componentMetatable = "zizuza.gui";
constexpr const char* imageMetatable = "zizuza.image";

[[noreturn]] void raiseText(lua_State* L, const char* message)
{
    luaL_error(L, "%s", message);
    __builtin_unreachable();
}

void pushPointerUserdata(lua_State* L, void* pointer, const char* metatable)
{
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = pointer;
    luaL_getmetatable(L, metatable);
    lua_setmetatable(L, -2);
}

// A script may keep a handle after its item is deleted, and a new item may then take the
// address: the handle keeps the id of the item it was made for, and names nothing else.
struct ItemUserdata
{
    void* pointer; // first, as in every pointer userdata
    int32_t itemId;
};

void pushItemUserdata(lua_State* L, Zizuza::ApiItem* item, void* pointer, const char* metatable)
{
    *static_cast<ItemUserdata*>(lua_newuserdata(L, sizeof(ItemUserdata))) = ItemUserdata{pointer, item->itemId()};
    luaL_getmetatable(L, metatable);
    lua_setmetatable(L, -2);
}

template <typename T>
T* userdataPointer(lua_State* L, int index, const char* metatable)
{
    return static_cast<T*>(*static_cast<void**>(luaL_checkudata(L, index, metatable)));
}

template <typename Vector, typename Element>
void pushNumbers(lua_State* L, const Vector& value, int count)
{
    const Element* elements = &value.x;
    lua_createtable(L, count, 0);
    for (int index = 0; index < count; ++index)
    {
        lua_pushnumber(L, lua_Number(elements[index]));
        lua_rawseti(L, -2, index + 1);
    }
}

// The vector rule: a table of exactly count entries, read as a regular array.
template <typename Element, typename Reader>
std::vector<Element> checkVector(lua_State* L, int index, int count, Reader read)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index))
        raiseText(L, "Expecting a vector argument.");
    if (lua_objlen(L, index) != size_t(count))
        luaL_error(L, "Expecting a %d-component vector.", count);
    return read(L, index);
}

// Whether the table at the absolute index holds exactly count entries.
bool holdsEntries(lua_State* L, int index, int count)
{
    lua_pushnil(L);
    for (int entry = 0; entry < count; ++entry)
    {
        if (lua_next(L, index) == 0)
            return false;
        lua_pop(L, 1);
    }
    if (lua_next(L, index) == 0)
        return true;
    lua_pop(L, 2);
    return false;
}

// What luaCheckFloat accepts (a number, or a text that reads as one), without raising.
bool readFloat(lua_State* L, int index, float& value)
{
    int isNumber = 0;
    value = float(lua_tonumberx(L, index, &isNumber));
    return isNumber != 0;
}

bool readInt(lua_State* L, int index, int& value)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    value = luaCheckInt(L, index);
    return true;
}

template <typename Element>
bool readElement(lua_State* L, int index, Element& value);
template <>
bool readElement(lua_State* L, int index, float& value) { return readFloat(L, index, value); }
template <>
bool readElement(lua_State* L, int index, int& value) { return readInt(L, index, value); }

// The values of the keys 1..count of the table at the absolute index, read into target and left
// on the stack; false when one is not what readElement accepts.
template <typename Element>
bool readKeysInOrder(lua_State* L, int index, int count, Element* target)
{
    for (int position = 0; position < count; ++position)
        lua_rawgeti(L, index, position + 1);
    for (int position = 0; position < count; ++position)
    {
        if (!readElement(L, position - count, target[position]))
            return false;
    }
    return true;
}

// The common case of the vector rule, for the table at the absolute index, in few calls of the
// classic interface (module functions read their vectors on every call, and each call of it
// costs about as much as the arithmetic they do): the values of the keys 1..count are what
// readElement accepts, and the table holds count entries, so no other key (and its length is
// count). Anything else gives false with the stack as it was, and the full check tells what is
// wrong. The runtime grows its stack on every push as needed (as the full checks rely on too):
// the few slots taken here need no check of their own.
template <typename Element>
bool readRegularVector(lua_State* L, int index, int count, Element* target)
{
    const bool read = readKeysInOrder(L, index, count, target) && holdsEntries(L, index, count);
    lua_settop(L, -count - 1);
    return read;
}

// The common case of luaCheckMatrix likewise: the keys 1..3 hold regular vectors of four numbers,
// and nothing else is in the table. Every row's values stay on the stack until the end, which
// saves a call per row.
bool readRegularMatrix(lua_State* L, int index, Zizuza::Matrix<float>& matrix)
{
    constexpr int rows = 3;
    constexpr int columns = 4;
    const int top = lua_gettop(L);
    for (int row = 0; row < rows; ++row)
        lua_rawgeti(L, index, row + 1);
    bool read = true;
    for (int row = 0; row < rows && read; ++row)
    {
        const int rowIndex = top + 1 + row;
        read = lua_type(L, rowIndex) == LUA_TTABLE && readKeysInOrder(L, rowIndex, columns, &matrix.m[row].x) &&
               holdsEntries(L, rowIndex, columns);
    }
    read = read && holdsEntries(L, index, rows);
    lua_settop(L, top);
    return read;
}

// Straight into the vector: module functions read vectors on every call, so no buffer.
template <typename Vector, typename Element, typename Convert>
Vector checkVectorOf(lua_State* L, int index, int count, Convert convert)
{
    index = luaAbsIndex(L, index);
    Vector fast{};
    if (lua_type(L, index) == LUA_TTABLE && readRegularVector(L, index, count, &fast.x))
        return fast;
    if (!lua_istable(L, index))
        raiseText(L, "Expecting a vector argument.");
    if (lua_objlen(L, index) != size_t(count))
        luaL_error(L, "Expecting a %d-component vector.", count);
    Vector value{};
    Element* target = &value.x;
    luaWalkRegularArray(L, index, size_t(count),
                        [&](size_t position, int valueIndex) { target[position] = convert(L, valueIndex); });
    return value;
}

} // namespace

void luaPushInt2(lua_State* L, const Zizuza::Vec2<int>& value) { pushNumbers<Zizuza::Vec2<int>, int>(L, value, 2); }
void luaPushInt3(lua_State* L, const Zizuza::Vec3<int>& value) { pushNumbers<Zizuza::Vec3<int>, int>(L, value, 3); }
void luaPushInt4(lua_State* L, const Zizuza::Vec4<int>& value) { pushNumbers<Zizuza::Vec4<int>, int>(L, value, 4); }

void luaPushFloat2(lua_State* L, const Zizuza::Vec2<float>& value)
{
    pushNumbers<Zizuza::Vec2<float>, float>(L, value, 2);
}

void luaPushFloat3(lua_State* L, const Zizuza::Vec3<float>& value)
{
    pushNumbers<Zizuza::Vec3<float>, float>(L, value, 3);
}

void luaPushFloat4(lua_State* L, const Zizuza::Vec4<float>& value)
{
    pushNumbers<Zizuza::Vec4<float>, float>(L, value, 4);
}

void luaPushMatrix(lua_State* L, const Zizuza::Matrix<float>& value)
{
    lua_createtable(L, 3, 0);
    for (int row = 0; row < 3; ++row)
    {
        luaPushFloat4(L, value.m[row]);
        lua_rawseti(L, -2, row + 1);
    }
}

void luaPushString(lua_State* L, const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    lua_pushlstring(L, bytes, text.getNumBytesAsUTF8());
}

void luaPushString(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
}

void luaPushString(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

void luaPushNode(lua_State* L, Zizuza::ApiNode* node)
{
    if (node == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    pushItemUserdata(L, node, node, nodeMetatable);
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->trackItem(node, false);
}

void luaPushNodeGraph(lua_State* L, Zizuza::ApiNodeGraph* graph)
{
    if (graph == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    pushItemUserdata(L, graph, graph, graphMetatable);
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->trackItem(graph, false);
}

void luaPushItem(lua_State* L, Zizuza::ApiItem* item)
{
    if (item == nullptr)
        lua_pushnil(L);
    else if (item->isGraph())
        luaPushNodeGraph(L, item->toGraph());
    else
        luaPushNode(L, item->toNode());
}

void luaPushComponent(lua_State* L, LuaComponent* component)
{
    if (component == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    // Owned by the run before the userdata is made: a failing allocation does not lose it.
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->addComponent(component);
    pushPointerUserdata(L, component, componentMetatable);
}

void luaPushImage(lua_State* L, const RefPtr<ImageBuffer>& image)
{
    if (!image)
    {
        lua_pushnil(L);
        return;
    }
    auto** slot = static_cast<ImageBuffer**>(lua_newuserdata(L, sizeof(ImageBuffer*)));
    *slot = image.get();
    image->addReference();
    // A collection run here cannot take the new userdata: it is on the stack, and without its
    // metatable it has no finalizer yet.
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->trackImage(image);
    luaL_getmetatable(L, imageMetatable);
    lua_setmetatable(L, -2);
}

bool luaCheckBool(lua_State* L, int index)
{
    luaL_checktype(L, index, LUA_TBOOLEAN);
    return lua_toboolean(L, index) != 0;
}

int luaCheckInt(lua_State* L, int index)
{
    return int(int32_t(uint32_t(uint64_t(luaL_checkinteger(L, index)))));
}

unsigned char luaCheckByte(lua_State* L, int index)
{
    return static_cast<unsigned char>(uint64_t(luaL_checkinteger(L, index)) & 0xFFu);
}

uint32_t luaCheckUInt(lua_State* L, int index)
{
    return uint32_t(uint64_t(luaL_checkinteger(L, index)));
}

float luaCheckFloat(lua_State* L, int index)
{
    return float(luaL_checknumber(L, index));
}

const char* luaCheckString(lua_State* L, int index)
{
    return luaL_checklstring(L, index, nullptr);
}

FileName luaCheckFileName(lua_State* L, int index, LuaPathAccess access)
{
    const FileName name(luaCheckString(L, index));
    if (!name.isAbsolute())
        luaL_error(L, "path \"%s\" is not absolute", name.toString().c_str());
    luaCheckPathAccess(L, name.toString(), access);
    return name;
}

juce::File luaCheckAbsoluteFile(lua_State* L, int index, LuaPathAccess access)
{
    return juce::File(utf8ToJuceString(luaCheckFileName(L, index, access).toString().c_str()));
}

namespace luaChecksDetail
{
enum class HandleKind
{
    OTHER,
    NODE,
    GRAPH,
};

// Handles are checked in every call and property access: the metatable is compared by address
// with the context's, without the registry lookups by name.
HandleKind kindOfMetatable(const void* metatable, const LuaApiContext& context)
{
    if (metatable == nullptr)
        return HandleKind::OTHER;
    if (metatable == context.nodeMetatable())
        return HandleKind::NODE;
    return metatable == context.graphMetatable() ? HandleKind::GRAPH : HandleKind::OTHER;
}

HandleKind handleKind(lua_State* L, int index, const LuaApiContext& context)
{
    // Only a full userdata is a handle: a light one points anywhere, whatever its metatable.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_getmetatable(L, index) == 0)
        return HandleKind::OTHER;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    return kindOfMetatable(metatable, context);
}

template <typename T>
T* handlePointer(lua_State* L, int index)
{
    return static_cast<T*>(*static_cast<void**>(lua_touserdata(L, index)));
}

// Only for a handle whose item is tracked, so alive.
bool sameItem(lua_State* L, int index, const Zizuza::ApiItem* item)
{
    return static_cast<const ItemUserdata*>(lua_touserdata(L, index))->itemId == item->itemId();
}

Zizuza::ApiNode* liveNode(lua_State* L, const LuaApiContext& context, int index)
{
    auto* node = handlePointer<Zizuza::ApiNode>(L, index);
    if (!context.isTrackedNode(node) || !sameItem(L, index, node))
        raiseText(L, "node is already destroyed.");
    return node;
}

Zizuza::ApiNodeGraph* liveGraph(lua_State* L, const LuaApiContext& context, int index)
{
    auto* graph = handlePointer<Zizuza::ApiNodeGraph>(L, index);
    if (!context.isTrackedGraph(graph) || !sameItem(L, index, graph))
        raiseText(L, "graph is already destroyed.");
    return graph;
}
} // namespace luaChecksDetail

namespace checksDetail = luaChecksDetail;

// Anything but a handle of the kind gets the runtime's own argument error first.
Zizuza::ApiNode* luaCheckNode(lua_State* L, int index)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr || checksDetail::handleKind(L, index, *context) != checksDetail::HandleKind::NODE)
        luaL_checkudata(L, index, nodeMetatable);
    if (context == nullptr)
        raiseText(L, "node is already destroyed.");
    return checksDetail::liveNode(L, *context, index);
}

Zizuza::ApiNodeGraph* luaCheckNodeGraph(lua_State* L, int index)
{
    const LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr || checksDetail::handleKind(L, index, *context) != checksDetail::HandleKind::GRAPH)
        luaL_checkudata(L, index, graphMetatable);
    if (context == nullptr)
        raiseText(L, "graph is already destroyed.");
    return checksDetail::liveGraph(L, *context, index);
}

namespace luaChecksDetail
{
// kindOf(context) tells what the handle at the absolute index is.
template <typename KindOf>
Zizuza::ApiItem* checkItem(lua_State* L, int index, const LuaApiContext* context, KindOf kindOf)
{
    if (context != nullptr)
    {
        switch (kindOf(*context))
        {
        case checksDetail::HandleKind::NODE:
            return checksDetail::liveNode(L, *context, index);
        case checksDetail::HandleKind::GRAPH:
            return checksDetail::liveGraph(L, *context, index);
        case checksDetail::HandleKind::OTHER: break;
        }
    }
    else if (luaHasMetatable(L, index, nodeMetatable) || luaHasMetatable(L, index, graphMetatable))
        raiseText(L, luaHasMetatable(L, index, nodeMetatable) ? "node is already destroyed."
                                                              : "graph is already destroyed.");
    luaL_argerror(L, index, "zizuza.nodegraph or zizuza.node expected.");
    __builtin_unreachable();
}
} // namespace luaChecksDetail

Zizuza::ApiItem* luaCheckItem(lua_State* L, int index)
{
    index = luaAbsIndex(L, index);
    return checksDetail::checkItem(L, index, LuaApiContext::get(L), [L, index](const LuaApiContext& context) {
        return checksDetail::handleKind(L, index, context);
    });
}

Zizuza::ApiItem* luaCheckItemWithMetatable(lua_State* L, int index, const void* metatable,
                                           const LuaApiContext* context)
{
    if (index < 0)
        index = luaAbsIndex(L, index);
    // Property reads of nodes come here in loops: a live node handle is answered first.
    if (context != nullptr && metatable != nullptr && metatable == context->nodeMetatable() &&
        lua_type(L, index) == LUA_TUSERDATA)
    {
        auto* node = checksDetail::handlePointer<Zizuza::ApiNode>(L, index);
        if (context->isTrackedNode(node) && checksDetail::sameItem(L, index, node))
            return node;
    }
    return checksDetail::checkItem(L, index, context, [L, index, metatable](const LuaApiContext& context) {
        return lua_type(L, index) == LUA_TUSERDATA ? checksDetail::kindOfMetatable(metatable, context)
                                                   : checksDetail::HandleKind::OTHER;
    });
}

LuaComponent* luaCheckComponent(lua_State* L, int index)
{
    auto* component = userdataPointer<LuaComponent>(L, index, componentMetatable);
    const LuaApiContext* context = LuaApiContext::get(L);
    if (context == nullptr || !context->isComponentAlive(component))
        raiseText(L, "Gui component is already destroyed.");
    return component;
}

RefPtr<ImageBuffer> luaCheckImage(lua_State* L, int index)
{
    auto* image = userdataPointer<ImageBuffer>(L, index, imageMetatable);
    // The image module's __gc clears the slot; a script may call it and keep the handle.
    if (image == nullptr)
        raiseText(L, "image is already released.");
    return RefPtr<ImageBuffer>(image);
}

RefPtr<const ImageBuffer> luaCheckConstImage(lua_State* L, int index)
{
    return RefPtr<const ImageBuffer>(luaCheckImage(L, index).get());
}

std::vector<unsigned char> luaCheckByte2(lua_State* L, int index)
{
    return checkVector<unsigned char>(L, index, 2, luaReadByteArray);
}

std::vector<unsigned char> luaCheckByte3(lua_State* L, int index)
{
    return checkVector<unsigned char>(L, index, 3, luaReadByteArray);
}

std::vector<unsigned char> luaCheckByte4(lua_State* L, int index)
{
    return checkVector<unsigned char>(L, index, 4, luaReadByteArray);
}

Zizuza::Vec2<int> luaCheckInt2(lua_State* L, int index)
{
    return checkVectorOf<Zizuza::Vec2<int>, int>(L, index, 2, luaCheckInt);
}

Zizuza::Vec3<int> luaCheckInt3(lua_State* L, int index)
{
    return checkVectorOf<Zizuza::Vec3<int>, int>(L, index, 3, luaCheckInt);
}

Zizuza::Vec4<int> luaCheckInt4(lua_State* L, int index)
{
    return checkVectorOf<Zizuza::Vec4<int>, int>(L, index, 4, luaCheckInt);
}

Zizuza::Vec2<float> luaCheckFloat2(lua_State* L, int index)
{
    return checkVectorOf<Zizuza::Vec2<float>, float>(L, index, 2, luaCheckFloat);
}

Zizuza::Vec3<float> luaCheckFloat3(lua_State* L, int index)
{
    return checkVectorOf<Zizuza::Vec3<float>, float>(L, index, 3, luaCheckFloat);
}

Zizuza::Vec4<float> luaCheckFloat4(lua_State* L, int index)
{
    return checkVectorOf<Zizuza::Vec4<float>, float>(L, index, 4, luaCheckFloat);
}

Zizuza::Matrix<float> luaCheckMatrix(lua_State* L, int index)
{
    index = luaAbsIndex(L, index);
    Zizuza::Matrix<float> fast{};
    if (lua_type(L, index) == LUA_TTABLE && readRegularMatrix(L, index, fast))
        return fast;
    if (!lua_istable(L, index))
        raiseText(L, "Expecting a 3x4 matrix argument.");
    if (lua_objlen(L, index) != 3)
        raiseText(L, "Expecting a 3x4 matrix");
    Zizuza::Matrix<float> matrix{};
    int rows = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        const Zizuza::Vec4<float> row = luaCheckFloat4(L, lua_gettop(L));
        if (rows < 3)
            matrix.m[rows] = row;
        ++rows;
        lua_pop(L, 1);
    }
    if (rows != 3)
        raiseText(L, "Expecting a 3x4 matrix.");
    return matrix;
}

int luaAbsIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

bool luaHasMetatable(lua_State* L, int index, const char* name)
{
    if (lua_getmetatable(L, index) == 0)
        return false;
    luaL_getmetatable(L, name);
    const bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

AttributeType luaAttributeTypeOfValue(lua_State* L, int index, AttributeType declared)
{
    if (declared < AT_INT || declared > AT_FLOAT4)
        return declared;
    const int base = declared <= AT_INT4 ? AT_INT : AT_FLOAT;
    if (lua_istable(L, index))
    {
        const size_t length = lua_objlen(L, index);
        return length >= 2 && length <= 4 ? AttributeType(base + int(length) - 1) : AT_UNKNOWN;
    }
    return lua_isnumber(L, index) ? AttributeType(base) : AT_UNKNOWN;
}

AttributeType luaAttributeTypeOfArrayValue(lua_State* L, int index, AttributeType declared)
{
    index = luaAbsIndex(L, index);
    if (!lua_istable(L, index) || lua_objlen(L, index) == 0)
        return declared;
    lua_rawgeti(L, index, 1);
    const AttributeType type = luaAttributeTypeOfValue(L, lua_gettop(L), declared);
    lua_pop(L, 1);
    return type;
}
