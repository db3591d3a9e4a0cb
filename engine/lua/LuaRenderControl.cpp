/*
 * Connects the engine's process-wide image and failure callbacks to the one block registered as
 * holder. The engine hands back a raw pointer, which becomes an owning reference only if it is
 * still the holder's address; the callback then posts a message for the block's handler. Claiming
 * replaces the previous holder without asking it, so a release first checks who holds the
 * callbacks now.
 */
#include "lua/LuaRenderControl.h"

#include "api/zizuza.h"
#include "base/Log.h"
#include "lua/LuaRenderMessage.h"

namespace luaRenderControl
{
// Which block holds the engine's callbacks. Never locked around an engine call: the engine's
// callback setters wait for a running callback, and a running callback takes this lock.
std::mutex holderMutex;
// Weak, so that being the holder keeps no block alive; once the last owner has gone,
// currentHolder() gives null.
std::weak_ptr<LuaRenderControl> holder;

std::shared_ptr<LuaRenderControl> currentHolder()
{
    std::lock_guard<std::mutex> guard(holderMutex);
    return holder.lock();
}

void setHolder(const std::weak_ptr<LuaRenderControl>& block)
{
    std::lock_guard<std::mutex> guard(holderMutex);
    holder = block;
}
} // namespace luaRenderControl

void LuaRenderControl::detach()
{
    releaseEngineCallbacks();
    owner = nullptr;
}

void LuaRenderControl::claimEngineCallbacks()
{
    // Set before the callbacks are registered, so that one arriving at once already finds its
    // block. The block must be owned by a shared_ptr, or the holder would stay empty.
    luaRenderControl::setHolder(weak_from_this());
    Zizuza::ApiRenderEngine::setOnNewImageAvailableCallback(newImageCallback, this);
    Zizuza::ApiRenderEngine::setOnRenderFailureCallback(renderFailureCallback, this);
}

void LuaRenderControl::releaseEngineCallbacks()
{
    if (!holdsEngineCallbacks())
        return;
    Zizuza::ApiRenderEngine::setOnNewImageAvailableCallback(nullptr, nullptr);
    Zizuza::ApiRenderEngine::setOnRenderFailureCallback(nullptr, nullptr);
    luaRenderControl::setHolder({});
}

bool LuaRenderControl::holdsEngineCallbacks() const { return luaRenderControl::currentHolder().get() == this; }

bool LuaRenderControl::anotherLoopRenders() const
{
    const std::shared_ptr<LuaRenderControl> current = luaRenderControl::currentHolder();
    // With the holder waiting for level 5 every other block gets true; with the holder at level 0
    // nobody does.
    return current != nullptr && current.get() != this && current->level() != 0;
}

void LuaRenderControl::post(bool failure) { (new LuaRenderMessage(shared_from_this(), failure))->post(); }

std::shared_ptr<LuaRenderControl> LuaRenderControl::holderNamed(const void* userData)
{
    std::shared_ptr<LuaRenderControl> current = luaRenderControl::currentHolder();
    // userData is only compared, not dereferenced, since its block may already be destroyed.
    return current.get() == userData ? current : nullptr;
}

void LuaRenderControl::newImageCallback(void* userData)
{
    const std::shared_ptr<LuaRenderControl> block = holderNamed(userData);
    if (block == nullptr)
        return;
    // Locked after block was taken, so the mutex is unlocked before that reference to its owner
    // goes.
    std::lock_guard<std::mutex> guard(block->mutex);
    const uint64_t level = block->level();
    if (level == 0)
        return;
    // A higher level is only reported: waiting for 5 and finding 6 still posts the image.
    if (Zizuza::ApiRenderEngine::getRenderImageChangeLevel() > level)
        reportError("Received result with higher change level than our current render change level. This should "
                    "never happen unless someone else fiddled around with the render target.");
    block->post(false);
}

void LuaRenderControl::renderFailureCallback(void* userData)
{
    if (const std::shared_ptr<LuaRenderControl> block = holderNamed(userData))
        block->post(true);
}
