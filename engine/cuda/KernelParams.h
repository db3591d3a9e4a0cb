#pragma once
// cuParams, the kernels' per-batch parameter block: everything about a batch that is not a
// texture or a launch argument. The host keeps no long-lived copy; every launch operation
// builds a fresh image, patches the bytes of its kernel and uploads it once. The offsets
// below are the contract with the kernels, which read the block through the same names.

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

namespace kernelParams {

constexpr std::size_t blockBytes = 1128;
// Bytes nobody writes keep this, so a kernel reading one stands out.
constexpr std::uint8_t filler = 0xCE;

// The kernel settings shared by every kernel, copied from the settings payload as they are.
constexpr std::size_t rayEpsilon = 0;          // f32
constexpr std::size_t pathTermPower = 4;       // f32
constexpr std::size_t filterRadius = 8;        // f32
constexpr std::size_t causticBlur = 12;        // f32
constexpr std::size_t giClamp = 16;            // f32
constexpr std::size_t maxDiffuseDepth = 20;    // i32
constexpr std::size_t maxGlossyDepth = 24;     // i32
constexpr std::size_t alphaChannel = 28;       // u8
constexpr std::size_t alphaShadows = 29;       // u8
constexpr std::size_t keepEnvironment = 30;    // u8
constexpr std::size_t commonPadding = 31;      // u8, 0
constexpr std::size_t coherentRatio = 32;      // f32
constexpr std::size_t commonBytes = 36;

// The kernel's own settings; what lies there depends on the kernel launched.
constexpr std::size_t kernelBlock = 40;
constexpr std::size_t kernelBlockBytes = 32;
constexpr std::size_t directLightingBlockBytes = 20;
constexpr std::size_t infoBlockBytes = 28;
constexpr std::size_t pmcBlockBytes = 16;

constexpr std::size_t dlSpecularDepth = 40; // i32
constexpr std::size_t dlGlossyDepth = 44;   // i32
constexpr std::size_t dlDiffuseDepth = 48;  // i32
constexpr std::size_t dlGiMode = 52;        // i32
constexpr std::size_t dlAoDistance = 56;    // f32

constexpr std::size_t infoChannel = 40;            // i32, pass id minus the info offset
constexpr std::size_t infoZDepthMax = 44;          // f32
constexpr std::size_t infoUvMax = 48;              // f32
constexpr std::size_t infoUvSet = 52;              // i32, set number minus 1
constexpr std::size_t infoMaxSpeed = 56;           // f32
constexpr std::size_t infoAoDistance = 60;         // f32
constexpr std::size_t infoAoAlphaShadows = 64;     // u8
constexpr std::size_t infoHighlightBackfaces = 65; // u8
constexpr std::size_t infoDistributedTracing = 66; // u8
constexpr std::size_t infoBump = 67;               // u8

// The preview kernels' block: the preview record's first three words, then the launch's own.
constexpr std::size_t previewRecord = 40;          // 20 bytes of PreviewKernelFields
constexpr std::size_t previewRecordBytes = 20;
constexpr std::size_t previewObjectType = 40;      // i32, 1 plane, 2 sphere
constexpr std::size_t previewSize = 44;            // f32
constexpr std::size_t previewShaderNode = 48;      // u16
constexpr std::size_t previewFlag = 50;            // u8
constexpr std::size_t previewRadius = 52;          // f32, half the size
constexpr std::size_t previewWidthTerm = 56;       // f32, requested width x 4
constexpr std::size_t previewHeightTerm = 60;      // f32, requested height x 2

constexpr std::size_t pmcExplorationStrength = 40;  // f32
constexpr std::size_t pmcDirectLightImportance = 44; // f32
constexpr std::size_t pmcMaxRejects = 48;           // i32
constexpr std::size_t pmcParallelism = 52;          // i32
constexpr std::size_t pmcPathRecords = 56;          // u64 device address
constexpr std::size_t pmcPathRecordLength = 64;     // u32, floats per record
constexpr std::size_t pmcWeightNorm = 68;           // f32
constexpr std::size_t pmcChainStates = 720;         // u64 device address

constexpr std::size_t filmWidth = 80;       // u32, of the float4 pass buffers
constexpr std::size_t filmHeight = 84;      // u32
constexpr std::size_t randomSeed = 88;      // u32
constexpr std::size_t subsample = 92;       // u32: 1, 2 or 4
constexpr std::size_t clayMode = 96;        // u32
constexpr std::size_t emitterInfo = 100;    // 2 x i32
constexpr std::size_t instanceMatrices = 112; // u64 device address
constexpr std::size_t regionMin = 120;      // 2 x u32
constexpr std::size_t regionMax = 128;      // 2 x u32, inclusive
constexpr std::size_t windowMin = 136;      // 2 x u32
constexpr std::size_t windowMax = 144;      // 2 x u32, inclusive
constexpr std::size_t margin = 152;         // u32
constexpr std::size_t windowWidth = 156;    // f32
constexpr std::size_t windowHeight = 160;   // f32
constexpr std::size_t rootSample = 164;     // f32
constexpr std::size_t weightedSamples = 168; // f32
constexpr std::size_t passMask = 172;       // u32, of the float4 pass buffers
constexpr std::size_t renderLayerId = 176;  // u16
constexpr std::size_t renderLayerInvert = 178;         // u8
constexpr std::size_t renderLayerVisibilityOnly = 179; // u8
constexpr std::size_t coherentRatioCopy = 180; // f32
constexpr std::size_t motionBlur = 184;     // u32
constexpr std::size_t noInstances = 188;    // u32

constexpr std::size_t passSlots = 32;
constexpr std::size_t float4Buffers = 192;  // 32 x u64, by kernel slot
constexpr std::size_t float4Pitch = 448;    // u32 bytes
constexpr std::size_t floatBuffers = 456;   // 32 x u64, by kernel slot
constexpr std::size_t floatPitch = 712;     // u32 bytes
constexpr std::size_t sampleBlock = 728;    // 100 x u32
constexpr std::size_t sampleBlockWords = 100;

static_assert(sampleBlock + sampleBlockWords * 4 == blockBytes, "the sample block ends the parameter block");
static_assert(floatBuffers + passSlots * 8 == floatPitch, "slot tables end at their pitch");

} // namespace kernelParams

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
