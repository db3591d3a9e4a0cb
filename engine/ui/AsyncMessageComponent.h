#pragma once
// Components that engine threads (blend thread, render threads) ask to act: any thread posts an
// integer code, and the component handles it later on the message thread, but only if it still
// exists then. A component closed while its messages are queued is never called.

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

class AsyncMessageComponent : public juce::Component
{
public:
    // The message that carries one code to one component; it never keeps the component alive.
    class AsyncMessage : public juce::CallbackMessage
    {
    public:
        // A null component gives a message that is delivered as a no-op.
        AsyncMessage(juce::Component* target, std::int64_t code);
        void messageCallback() override;

    private:
        juce::WeakReference<juce::Component> target;
        std::int64_t code;
    };

    AsyncMessageComponent();

    // Runs on the message thread, once per delivered post, in the order of the posts.
    virtual void handleAsyncMessage(std::int64_t code) = 0;
    // Callable from any thread; returns at once.
    void postAsyncMessage(std::int64_t code);
};
