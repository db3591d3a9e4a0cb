#pragma once
// The active render layer as the kernels apply it. Without render layers every object is
// active. With them, camera rays see only the objects of the active layer (or, inverted, of all
// the others); the objects of the other layers still shadow, reflect and light the scene, which
// the render layer passes then record on them (LayerPasses.h). With "visibility only" the other
// layers' objects are out of the scene for every ray, and the render layer passes stay empty.

#include <cstdint>

#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"

namespace cudaStandIn {

class RenderLayer
{
public:
    RenderLayer(const traceKernels::BatchParams& batch, const DeviceScene& scene) : batch(batch), scene(scene) {}

    bool enabled() const { return batch.renderLayerEnabled; }
    bool isActive(std::uint32_t objectLayerSlot) const;
    // Whether rays other than the camera's meet the slot's objects.
    bool exists(std::uint32_t objectLayerSlot) const
    {
        return !batch.renderLayerVisibilityOnly || isActive(objectLayerSlot);
    }
    bool recordsLayerPasses() const { return enabled() && !batch.renderLayerVisibilityOnly; }

private:
    const traceKernels::BatchParams& batch;
    const DeviceScene& scene;
};

inline bool RenderLayer::isActive(std::uint32_t objectLayerSlot) const
{
    if (!enabled())
        return true;
    const bool onLayer = scene.renderLayerId(objectLayerSlot) == batch.renderLayerId;
    return onLayer != batch.renderLayerInvert;
}

} // namespace cudaStandIn
