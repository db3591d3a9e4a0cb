#pragma once
// What the render target tells those who show or pass on its images. The target does not own
// its consumers and calls them under its consumer mutex, never under its own.

class RenderingConsumer
{
public:
    // A render thread failed.
    virtual void onRenderFailure() = 0;
    // New render results (or statistics) are available.
    virtual void onNewImage() = 0;
    // The render target is being destroyed: forget it.
    virtual void onRenderTargetDetached() = 0;

protected:
    ~RenderingConsumer() = default;
};
