#pragma once
// The kernel settings record: which render kernel runs (the kernel node's type), the ray and
// filter values the kernels share, and the values of that kernel kind.

#include <cstddef>
#include <cstdint>

#include "render/SettingsRecord.h"

struct PmcKernelFields
{
    float explorationStrength;
    float directLightImportance;
    int32_t maxRejects;
    int32_t parallelism;
    uint8_t unused[12];
};

struct DirectLightingKernelFields
{
    int32_t specularDepth;
    int32_t glossyDepth;
    int32_t diffuseDepth;
    int32_t giMode;
    float aoDistance;
    uint8_t unused[8];
};

struct InfoKernelFields
{
    int32_t infoChannel;
    float zDepthMax;
    float uvMax;
    int32_t uvSet;
    float maxSpeed;
    float aoDistance;
    uint8_t aoAlphaShadows;
    uint8_t highlightBackfaces;
    uint8_t distributedTracing;
    uint8_t bump;
};

// The first 20 bytes are the preview record the preview launch hands the kernels; the launch
// puts its own values over the last two of its words.
struct PreviewKernelFields
{
    int32_t previewObjectType; // 1 plane, 2 sphere
    float previewSize;         // of the object, in scene units
    uint16_t shaderNodeIndex;  // the previewed item's program entry
    uint8_t previewFlag;       // what the shader system keeps with that entry
    uint8_t padding;
    uint32_t reserved[2];
    uint8_t unused[8];
};

struct KernelSettingsFields
{
    static constexpr size_t kindAreaSize = 28;

    int32_t nodeType = 0;
    float rayEpsilon = 0;
    float pathTermPower = 0;
    float filterRadius = 0;
    float causticBlur = 0;
    float giClamp = 0;
    int32_t maxDiffuseDepth = 0;
    int32_t maxGlossyDepth = 0;
    uint8_t alphaChannel = 0;
    uint8_t alphaShadows = 0;
    uint8_t keepEnvironment = 0;
    uint8_t padding35 = 0;
    float coherentRatio = 0;
    uint8_t staticNoise = 0;
    uint8_t padding41[3] = {};
    // The values of the kernel kind that nodeType names.
    union
    {
        uint8_t kindArea[kindAreaSize] = {};
        PmcKernelFields pmc;
        DirectLightingKernelFields directLighting;
        InfoKernelFields info;
        PreviewKernelFields preview;
    };
};

static_assert(sizeof(PmcKernelFields) == KernelSettingsFields::kindAreaSize, "layout");
static_assert(sizeof(DirectLightingKernelFields) == KernelSettingsFields::kindAreaSize, "layout");
static_assert(sizeof(InfoKernelFields) == KernelSettingsFields::kindAreaSize, "layout");
static_assert(sizeof(PreviewKernelFields) == KernelSettingsFields::kindAreaSize, "layout");
static_assert(offsetof(KernelSettingsFields, alphaChannel) == 32, "layout");
static_assert(offsetof(KernelSettingsFields, coherentRatio) == 36, "layout");
static_assert(offsetof(KernelSettingsFields, kindArea) == 44, "layout");
static_assert(sizeof(KernelSettingsFields) == 72, "layout");

class KernelSettingsData : public SettingsRecord<KernelSettingsFields>
{
public:
    // Node type, the shared values, the static noise flag and the part of the kind area that
    // the kind uses.
    bool equals(const KernelSettingsFields& other) const;
};
