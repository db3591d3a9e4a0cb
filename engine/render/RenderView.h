#pragma once
// What the engine knows of the render view it creates for the user interface: a component that
// follows the engine's render target and shows its statistics. The windows register the maker at
// start; without one the engine creates no view.

class RenderTarget;

class RenderView
{
public:
    // Connects the view to the target, or disconnects it (null). Called under the engine's mutex,
    // on whatever thread made or dropped the target.
    virtual void setRenderTarget(RenderTarget* target) = 0;
    // Re-reads the statistics of the view's target and repaints; any thread.
    virtual void refreshStatistics() = 0;

protected:
    ~RenderView() = default;
};

// Called on the message thread, under the engine's mutex; the caller owns what it returns.
using RenderViewMaker = RenderView* (*)();
