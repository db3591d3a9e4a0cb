#pragma once
// cuParams, the kernels' per-batch parameter block: everything about a batch that is not a
// texture or a launch argument, by byte offset (little-endian). The host writes the block
// through these names and the kernels read it through them.

#include <cstddef>
#include <cstdint>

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
