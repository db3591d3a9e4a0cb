// The module "image": the finalizer of script images.
#include <lua.hpp>

#include "lua/LuaApiContext.h"
#include "lua/LuaApiRegistry.h"
#include "render/ImageBuffer.h"

namespace {

int imageGc(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    auto** slot = static_cast<ImageBuffer**>(lua_touserdata(L, 1));
    ImageBuffer* image = *slot;
    if (image == nullptr)
        return 0;
    *slot = nullptr;
    if (LuaApiContext* context = LuaApiContext::get(L))
        context->untrackImage(image);
    image->release();
    return 0;
}

const int imageModuleRegistered =
    LuaApiRegistry::instance().addModule("image", "Provides functionality to create and manipulate images.") +
    LuaApiRegistry::instance().addFunction("image", "__gc", imageGc) +
    LuaApiRegistry::instance().addFunctionDoc("image", "__gc", "Garbage collection metamethod.", 1, 0, "image", "udata", "the image");

} // namespace
