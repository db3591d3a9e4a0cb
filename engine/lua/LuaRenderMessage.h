#pragma once
// A new image or a render failure, carried from an engine thread to the script's render loop
// on the message thread.

#include <juce_events/juce_events.h>

#include <memory>

class LuaRenderControl;

class LuaRenderMessage : public juce::CallbackMessage
{
public:
    LuaRenderMessage(std::shared_ptr<LuaRenderControl> control, bool failure);
    void messageCallback() override;

private:
    std::shared_ptr<LuaRenderControl> target;
    bool isFailure;
};
