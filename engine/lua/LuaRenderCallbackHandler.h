#pragma once
// The blocking render of a script: makes the engine render a render target node and runs the
// message loop in 10 ms slices inside the script's call until the render stops, so that the
// application stays responsive. Each new image of the scene state it waits for becomes the
// result; the loop ends at the engine's maximum samples, at the script's maximum render time,
// on a stop request from the script, an abort, a reset or an engine failure, and when the
// application quits. Afterwards the engine is paused.
//
// One handler per script context. The engine reaches it only through its LuaRenderControl.

#include <memory>
#include <string>

#include "lua/LuaRenderProperties.h"
#include "lua/LuaRenderResult.h"

class LuaApiContext;
class LuaRenderControl;

class LuaRenderCallbackHandler
{
public:
    // The engine's render time leaves out compiling the scene and starting the devices: a loop
    // that has no result yet waits this long beyond the maximum render time before it ends.
    static constexpr double resultGraceSeconds = 2.0;

    explicit LuaRenderCallbackHandler(LuaApiContext* owner);
    // A loop still running ends with "destroying callback handler".
    virtual ~LuaRenderCallbackHandler();
    LuaRenderCallbackHandler(const LuaRenderCallbackHandler&) = delete;
    LuaRenderCallbackHandler& operator=(const LuaRenderCallbackHandler&) = delete;

    // Renders until a stop; false, with the reason in message, when the render failed or could
    // not start. Called while this handler's loop runs it returns true at once and touches
    // neither result nor message; while another script's loop renders it fails.
    bool start(const LuaRenderProperties& properties, LuaRenderResult& result, std::string& message);
    // Ends a running loop; the first stop of a run wins.
    void stop(bool failed, const std::string& message);
    bool isRendering() const;
    const std::string& stopMessage() const { return reason; }
    // The block that engine callbacks and queued messages hold; it outlives the handler.
    const std::shared_ptr<LuaRenderControl>& renderControl() const { return control; }

    // Message thread steps of the loop.
    void onNewImage();
    void onRenderFailure();

private:
    LuaApiContext* context;
    std::shared_ptr<LuaRenderControl> control;
    LuaRenderProperties properties;
    LuaRenderResult result;
    bool failed = false;
    std::string reason;
    bool inCallback = false;
    bool imageDuringCallback = false;
    // The samples of the last result the script's callback got at the level waited for: the
    // engine may announce one image again (a blend asked for again), which the script has seen.
    float deliveredSamples = -1.0f;
    // Milliseconds of the high resolution counter when the loop began to wait for its next
    // result.
    double waitStart = 0.0;

    void runLoop();
    bool waitedTooLong() const;
    // False when no image could be locked; the loop is stopped then.
    bool fetchResult();
    void callScript();
};
