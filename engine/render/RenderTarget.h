#pragma once
// The render target: renders one render target node. What exists so far is the part the camera
// navigators read: the node being rendered and the bounds of the compiled scene, both read under
// the target's lock.

#include <array>
#include <mutex>

class Node;

class RenderTarget
{
public:
    // Minimum x, y, z, then maximum x, y, z.
    using Bounds = std::array<float, 6>;

    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    Node* renderTargetNode() const;
    void setRenderTargetNode(Node* node);

    // An empty scene has no bounds: the box stays inverted (minimum above maximum).
    Bounds sceneBounds() const;
    void setSceneBounds(const Bounds& bounds);

private:
    mutable std::recursive_mutex mutex;
    Node* node = nullptr;
    Bounds bounds = emptyBounds();

    static Bounds emptyBounds();
};

// True for a box that holds no point (inverted, or with a coordinate that is not finite).
bool isEmptyBounds(const RenderTarget::Bounds& bounds);
