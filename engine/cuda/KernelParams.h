#pragma once
// cuParams, the kernels' per-batch parameter block, as the host builds it: the host keeps no
// long-lived copy; every launch operation builds a fresh image, patches the bytes of its kernel
// and uploads it once. The block's offsets are the kernels' (contract/LaunchParams.h).

#include "contract/LaunchParams.h"
#include "cuda/CudaDevice.h"
#include "render/KernelSettingsData.h"
#include "render/RenderEngine.h"
#include "render/RenderLayerSettings.h"
#include "render/RenderWorkItem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class RenderDevice;
class RenderPassBuffers;

using KernelParamsImage = std::array<std::uint8_t, kernelParams::blockBytes>;

// The buffers a render launch writes into, as the render device holds them for the batch.
struct RenderPassBufferView
{
    RenderPassBuffers* film = nullptr;  // float4 pass buffers
    RenderPassBuffers* alpha = nullptr; // float pass buffers
    PitchedDeviceMemory filmMemory;
    DeviceMemory instanceMatrices; // the memory bound to "instance_mats"
};

// What a batch tells the kernels beyond the buffers: filled by the render device from the
// render thread's state before each launch operation.
struct KernelJob
{
    RenderLayerSettingsFields renderLayer;
    std::uint8_t motionBlur = 1;
    std::uint32_t subsample = 1;
    std::uint32_t clayMode = 0; // 0 for info kernels
    std::uint8_t noInstances = 0;
    std::int32_t emitterInfo[2] = {0, 0}; // 0 and 0 for info kernels
    const std::uint32_t* sampleBlock = nullptr; // 100 words, or none
    RenderWorkItem workItem;
    float rootSample = 1.0f;
    float weightedSamples = 0.0f;
    std::array<std::uint8_t, kernelParams::commonBytes> common{};
    // The render priority the batch runs at, as its render thread read it from the engine.
    std::uint32_t priority = RenderEngine::PRIORITY_HIGH;

    // Takes the shared kernel values, from the ray epsilon to the coherent ratio, unchanged.
    void setCommon(const KernelSettingsFields& settings);
};

// Writes the whole image; no driver call, no failure. The device gives the random seed.
void buildKernelParams(const RenderDevice& device, const RenderPassBufferView& view, const KernelJob& job,
                       KernelParamsImage& image);

// Little-endian field access on a parameter image (the block's byte order on every device).
template <typename T>
void putKernelParam(KernelParamsImage& image, std::size_t offset, const T& value)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    std::memcpy(image.data() + offset, &value, sizeof(T));
}

template <typename T>
T kernelParam(const KernelParamsImage& image, std::size_t offset)
{
    T value;
    std::memcpy(&value, image.data() + offset, sizeof(T));
    return value;
}
