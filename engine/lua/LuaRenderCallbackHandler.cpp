#include "lua/LuaRenderCallbackHandler.h"

#include <string>

#include <juce_events/juce_events.h>

#include "api/zizuza.h"
#include "base/Log.h"
#include "lua/LuaApiContext.h"
#include "lua/LuaRenderControl.h"

namespace luaRenderCallbackHandler
{
constexpr int sliceMilliseconds = 10;

double nowMilliseconds() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace luaRenderCallbackHandler

LuaRenderCallbackHandler::LuaRenderCallbackHandler(LuaApiContext* owner)
    : context(owner), control(std::make_shared<LuaRenderControl>(this))
{
}

LuaRenderCallbackHandler::~LuaRenderCallbackHandler()
{
    stop(false, "destroying callback handler");
    control->detach();
}

bool LuaRenderCallbackHandler::isRendering() const { return control->level() != 0; }

bool LuaRenderCallbackHandler::start(const LuaRenderProperties& settings, LuaRenderResult& out, std::string& message)
{
    if (isRendering())
        return true;
    if (&settings != &properties)
        properties = settings;
    Zizuza::ApiNode* node = properties.renderTargetNode();
    if (node == nullptr)
    {
        reportError("Render target node is NULL");
        return false;
    }
    // The engine has one callback slot: taking it would leave the other loop waiting forever.
    if (control->anotherLoopRenders())
    {
        message = "render engine is busy with the render of another script";
        return false;
    }
    result = LuaRenderResult();
    deliveredSamples = -1.0f;
    failed = false;
    reason.clear();
    control->setLevel(0);
    control->claimEngineCallbacks();
    if (!Zizuza::ApiRenderEngine::setRenderTargetNode(node))
        reportError("Failed to set render target node %s (%p)", node->name(), static_cast<void*>(node));
    {
        std::lock_guard<std::mutex> guard(control->startMutex());
        Zizuza::ApiRenderEngine::restartRendering();
        control->setLevel(Zizuza::ApiRenderEngine::getCurrentChangeLevel());
    }
    if (!isRendering())
    {
        control->releaseEngineCallbacks();
        failed = true;
        reason = "render engine failure";
    }
    else
        runLoop();
    control->setLevel(0);
    if (&out != &result)
        out = result;
    message = reason;
    return !failed;
}

void LuaRenderCallbackHandler::runLoop()
{
    using namespace luaRenderCallbackHandler;
    waitStart = nowMilliseconds();
    while (isRendering())
    {
        juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages == nullptr || messages->hasStopMessageBeenSent() ||
            !messages->runDispatchLoopUntil(sliceMilliseconds))
        {
            // No stop ran: the engine keeps rendering, but nothing may call this handler any more.
            if (isRendering())
            {
                control->releaseEngineCallbacks();
                control->setLevel(0);
                failed = true;
                reason = "application is quitting";
            }
            return;
        }
        // A mouse or binding callback that failed during the slice ends the render as a failing
        // result callback does: its message is the reason start raises.
        if (isRendering() && context->hasPendingCallbackError())
            stop(true, context->takePendingCallbackError().value_or(""));
        else if (isRendering() && waitedTooLong())
            stop(false, "max render time reached");
    }
}

bool LuaRenderCallbackHandler::waitedTooLong() const
{
    const double limit = double(properties.maxRenderTime()) + resultGraceSeconds;
    return luaRenderCallbackHandler::nowMilliseconds() - waitStart >= limit * 1000.0;
}

void LuaRenderCallbackHandler::stop(bool failedRun, const std::string& message)
{
    if (!isRendering())
        return;
    failed = failedRun;
    reason = message;
    control->releaseEngineCallbacks();
    control->setLevel(0);
    Zizuza::ApiRenderEngine::pauseRendering();
}

void LuaRenderCallbackHandler::onRenderFailure() { stop(true, "render engine failure"); }

void LuaRenderCallbackHandler::onNewImage()
{
    const uint64_t level = control->level();
    if (level == 0 || Zizuza::ApiRenderEngine::getRenderImageChangeLevel() != level)
        return;
    // A callback that runs the message loop itself must not be entered again; the image is
    // looked at once it has returned.
    if (inCallback)
    {
        imageDuringCallback = true;
        return;
    }
    if (!fetchResult())
        return;
    if (result.samples() >= float(result.maxSamples()))
        stop(false, "max samples reached");
    else if (result.renderTime() >= properties.maxRenderTime())
        stop(false, "max render time reached");
    else if (result.samples() > deliveredSamples)
        callScript();
}

void LuaRenderCallbackHandler::callScript()
{
    inCallback = true;
    imageDuringCallback = false;
    deliveredSamples = result.samples();
    context->callRenderCallback(properties.callback(), result);
    inCallback = false;
    if (!isRendering())
        return;
    // Scene changes the callback made raise the engine's level: only images of the new state
    // count from now on, from their first sample.
    const uint64_t level = Zizuza::ApiRenderEngine::getCurrentChangeLevel();
    if (level != control->level())
        deliveredSamples = -1.0f;
    control->setLevel(level);
    waitStart = luaRenderCallbackHandler::nowMilliseconds();
    if (imageDuringCallback)
        control->post(false);
}

bool LuaRenderCallbackHandler::fetchResult()
{
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images;
    if (!Zizuza::ApiRenderEngine::getAndLockAllRenderImages(images))
    {
        stop(true, "Current render image is empty. It shouldn't be. -> Stopping Lua render loop.");
        return false;
    }
    const bool hasImage = images.size > 0 && images.data != nullptr;
    if (images.size != 1)
        reportError("multiple result fetching not supported in Lua");
    if (hasImage)
        result.store(images.data[0]);
    Zizuza::ApiRenderEngine::freeRenderImages(images);
    Zizuza::ApiRenderEngine::unlockRenderImages();
    if (!hasImage)
        stop(true, "Current render image is empty. It shouldn't be. -> Stopping Lua render loop.");
    return hasImage;
}
