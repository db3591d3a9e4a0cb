#pragma once
// The one place where Lua stack values become engine values and back: argument checks that
// raise Lua errors (and then do not return), and pushes of vectors, matrices, texts and engine
// objects. Every object pushed is recorded with the state's LuaApiContext, and every object
// checked is looked up there first, so a script holding a handle of a deleted node gets an
// error instead of a dangling pointer.

#include <cstdint>
#include <string>
#include <vector>

#include "api/zizuza.h"
#include "base/FileName.h"
#include "nodes/RefCounter.h"

namespace juce { class File; class String; }
struct lua_State;
class ImageBuffer;
class LuaApiContext;
class LuaComponent;
enum class LuaPathAccess;

void luaPushInt2(lua_State* L, const Zizuza::Vec2<int>& value);
void luaPushInt3(lua_State* L, const Zizuza::Vec3<int>& value);
void luaPushInt4(lua_State* L, const Zizuza::Vec4<int>& value);
void luaPushFloat2(lua_State* L, const Zizuza::Vec2<float>& value);
void luaPushFloat3(lua_State* L, const Zizuza::Vec3<float>& value);
void luaPushFloat4(lua_State* L, const Zizuza::Vec4<float>& value);
void luaPushMatrix(lua_State* L, const Zizuza::Matrix<float>& value);
void luaPushString(lua_State* L, const juce::String& text);
void luaPushString(lua_State* L, const char* text);
void luaPushString(lua_State* L, const std::string& text);
// Null pushes nil; otherwise a new userdata with the kind's metatable, recorded.
void luaPushNode(lua_State* L, Zizuza::ApiNode* node);
void luaPushNodeGraph(lua_State* L, Zizuza::ApiNodeGraph* graph);
void luaPushItem(lua_State* L, Zizuza::ApiItem* item);
// The context owns the component from then on.
void luaPushComponent(lua_State* L, LuaComponent* component);
// The userdata holds a reference of its own; recording it may run a full collection.
void luaPushImage(lua_State* L, const RefPtr<ImageBuffer>& image);

bool luaCheckBool(lua_State* L, int index);
int luaCheckInt(lua_State* L, int index);
// The low 8 bits: 256 gives 0, -1 gives 255.
unsigned char luaCheckByte(lua_State* L, int index);
uint32_t luaCheckUInt(lua_State* L, int index);
float luaCheckFloat(lua_State* L, int index);
// Valid while the value stays on the stack.
const char* luaCheckString(lua_State* L, int index);
// An absolute path that the running script may access so (LuaPathAccess): every function that
// takes a path from a script reads it through one of these.
FileName luaCheckFileName(lua_State* L, int index, LuaPathAccess access);
juce::File luaCheckAbsoluteFile(lua_State* L, int index, LuaPathAccess access);
Zizuza::ApiNode* luaCheckNode(lua_State* L, int index);
Zizuza::ApiNodeGraph* luaCheckNodeGraph(lua_State* L, int index);
Zizuza::ApiItem* luaCheckItem(lua_State* L, int index);
// luaCheckItem for a value whose metatable the caller has fetched already: metatable is its
// address (lua_topointer), null when the value has none; context is the state's (null when it
// has none), which the caller may have at hand cheaper than a lookup.
Zizuza::ApiItem* luaCheckItemWithMetatable(lua_State* L, int index, const void* metatable,
                                           const LuaApiContext* context);
LuaComponent* luaCheckComponent(lua_State* L, int index);
// Raises "image is already released." for a handle whose image __gc has let go.
RefPtr<ImageBuffer> luaCheckImage(lua_State* L, int index);
RefPtr<const ImageBuffer> luaCheckConstImage(lua_State* L, int index);
std::vector<unsigned char> luaCheckByte2(lua_State* L, int index);
std::vector<unsigned char> luaCheckByte3(lua_State* L, int index);
std::vector<unsigned char> luaCheckByte4(lua_State* L, int index);
Zizuza::Vec2<int> luaCheckInt2(lua_State* L, int index);
Zizuza::Vec3<int> luaCheckInt3(lua_State* L, int index);
Zizuza::Vec4<int> luaCheckInt4(lua_State* L, int index);
Zizuza::Vec2<float> luaCheckFloat2(lua_State* L, int index);
Zizuza::Vec3<float> luaCheckFloat3(lua_State* L, int index);
Zizuza::Vec4<float> luaCheckFloat4(lua_State* L, int index);
Zizuza::Matrix<float> luaCheckMatrix(lua_State* L, int index);

// A stack index that stays valid while values are pushed.
int luaAbsIndex(lua_State* L, int index);
// Whether the value has the registry's metatable of that name.
bool luaHasMetatable(lua_State* L, int index, const char* name);

// The attribute type a value implies for an attribute declared with the type (integer and
// float families only; other declared types come back unchanged).
AttributeType luaAttributeTypeOfValue(lua_State* L, int index, AttributeType declared);
AttributeType luaAttributeTypeOfArrayValue(lua_State* L, int index, AttributeType declared);
