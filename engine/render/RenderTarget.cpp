#include "render/RenderTarget.h"

#include <cfloat>
#include <cmath>

Node* RenderTarget::renderTargetNode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return node;
}

void RenderTarget::setRenderTargetNode(Node* renderTargetNode)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    node = renderTargetNode;
}

RenderTarget::Bounds RenderTarget::sceneBounds() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return bounds;
}

void RenderTarget::setSceneBounds(const Bounds& sceneBounds)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    bounds = sceneBounds;
}

RenderTarget::Bounds RenderTarget::emptyBounds()
{
    return {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
}

bool isEmptyBounds(const RenderTarget::Bounds& bounds)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = bounds[axis], high = bounds[axis + 3];
        if (!std::isfinite(low) || !std::isfinite(high) || low > high)
            return true;
    }
    return false;
}
