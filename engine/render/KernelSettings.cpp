#include "render/KernelSettings.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "nodes/NodeTypes.h"

namespace kernelSettingsDetail
{

// The info channels whose own values the info kernel reads.
enum InfoChannel : int32_t { Z_DEPTH = 3, TEXTURE_COORDINATE = 5, AMBIENT_OCCLUSION = 10, MOTION_VECTOR = 11 };
constexpr int32_t diffuseGiMode = 4;

// The deepest ray a direct lighting kernel traces, from its per-kind depths; the depths compare
// as the unsigned values the kernel reads.
int32_t directLightingDepth(const DirectLightingKernelFields& k)
{
    uint32_t depth = std::max(uint32_t(k.specularDepth), uint32_t(k.glossyDepth));
    if (k.giMode != 0)
        depth = std::max(depth, k.giMode == diffuseGiMode ? uint32_t(k.diffuseDepth) : 2u);
    return int32_t(depth);
}

} // namespace kernelSettingsDetail

KernelSettings::KernelSettings(Use use) : use(use)
{
    initDefaults(NT_KERN_INFO);
    defaults.info.infoChannel = defaultInfoChannel;
    std::lock_guard<std::recursive_mutex> guard(lock);
    makeWritable().assignFrom(defaults);
}

float KernelSettings::maxSamples()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return float(maxSamplesValue);
}

void KernelSettings::onDefaults()
{
    maxSamplesValue = defaultMaxSamples;
}

void KernelSettings::readNode()
{
    KernelSettingsFields local;
    local.nodeType = int32_t(node->type());
    switch (local.nodeType)
    {
    case NT_KERN_PMC:
        readPmc(local);
        break;
    case NT_KERN_DIRECTLIGHTING:
        readDirectLighting(local);
        break;
    case NT_KERN_PATHTRACING:
        readPathTracing(local);
        break;
    case NT_KERN_INFO:
        readInfo(local);
        break;
    case NT_KERN_MATPREVIEW:
        if (use == Use::MaterialPreview)
        {
            readPreview(local);
            break;
        }
        [[fallthrough]];
    default:
        // A render target renders samples with four kernels, a preview with the fifth: any other
        // node renders as no node, rather than handing out work that never adds samples.
        reportError("Invalid kernel node type: %d", local.nodeType);
        maxSamplesValue = defaultMaxSamples;
        local = defaults.payload();
        break;
    }
    storeIfDifferent([&](const KernelSettingsData& current) { return current.equals(local); },
                     [&](KernelSettingsData& record) { record.setPayload(local); });
}

void KernelSettings::readShared(KernelSettingsFields& r)
{
    maxSamplesValue = pin(P_MAX_SAMPLES).readInt();
    r.rayEpsilon = pin(P_RAY_EPSILON).readFloat();
    r.pathTermPower = pin(P_PATH_TERM_POWER).readFloat();
    r.filterRadius = filterRadius();
    r.alphaChannel = pin(P_ALPHA_CHANNEL).readBool();
    r.alphaShadows = pin(P_ALPHA_SHADOWS).readBool();
    r.keepEnvironment = !r.alphaChannel || pin(P_KEEP_ENVIRONMENT).readBool();
    r.coherentRatio = 0;
}

float KernelSettings::coherentRatio()
{
    return 1.0f - std::pow(pin(P_COHERENT_RATIO).readFloat(), 0.1f);
}

void KernelSettings::readPmc(KernelSettingsFields& r)
{
    readShared(r);
    r.maxDiffuseDepth = pin(P_MAX_DIFFUSEDEPTH).readInt();
    r.maxGlossyDepth = pin(P_MAX_GLOSSYDEPTH).readInt();
    r.causticBlur = pin(P_CAUSTIC_BLUR).readFloat();
    r.giClamp = pin(P_GI_CLAMP).readFloat();
    r.pmc.explorationStrength = 1.0f - pin(P_EXPLORATION_STRENGTH).readFloat();
    r.pmc.directLightImportance = pin(P_DIRECT_LIGHT_IMPORTANCE).readFloat();
    r.pmc.maxRejects = pin(P_MAX_REJECTS).readInt();
    r.pmc.parallelism = pin(P_PARALLELISM).readInt();
}

void KernelSettings::readDirectLighting(KernelSettingsFields& r)
{
    readShared(r);
    r.coherentRatio = coherentRatio();
    r.staticNoise = pin(P_STATIC_NOISE).readBool();
    DirectLightingKernelFields& k = r.directLighting;
    k.specularDepth = pin(P_SPECULAR_DEPTH).readInt();
    k.glossyDepth = pin(P_GLOSSY_DEPTH).readInt();
    k.diffuseDepth = pin(P_DIFFUSE_DEPTH).readInt();
    k.giMode = pin(P_GI_MODE).readInt();
    k.aoDistance = pin(P_AO_DISTANCE).readFloat();
    r.maxDiffuseDepth = kernelSettingsDetail::directLightingDepth(k);
}

void KernelSettings::readPathTracing(KernelSettingsFields& r)
{
    readShared(r);
    r.coherentRatio = coherentRatio();
    r.staticNoise = pin(P_STATIC_NOISE).readBool();
    r.maxDiffuseDepth = pin(P_MAX_DIFFUSEDEPTH).readInt();
    r.maxGlossyDepth = pin(P_MAX_GLOSSYDEPTH).readInt();
    r.causticBlur = pin(P_CAUSTIC_BLUR).readFloat();
    r.giClamp = pin(P_GI_CLAMP).readFloat();
}

void KernelSettings::readInfo(KernelSettingsFields& r)
{
    using namespace kernelSettingsDetail;
    maxSamplesValue = pin(P_MAX_SAMPLES).readInt();
    r.rayEpsilon = pin(P_RAY_EPSILON).readFloat();
    r.filterRadius = filterRadius();
    r.alphaChannel = pin(P_ALPHA_CHANNEL).readBool();
    r.keepEnvironment = !r.alphaChannel;
    InfoKernelFields& k = r.info;
    k.infoChannel = pin(P_INFOCHANNELS_TYPE).readInt();
    k.distributedTracing = pin(P_DISTRUBUTED_TRACING).readBool();
    k.bump = pin(P_BUMP).readBool();
    k.highlightBackfaces = pin(P_HIGHLIGHT_BACKFACES).readBool();
    switch (k.infoChannel)
    {
    case Z_DEPTH:
        k.zDepthMax = pin(P_Z_DEPTH_MAX).readFloat();
        break;
    case TEXTURE_COORDINATE:
        k.uvMax = pin(P_UV_MAX).readFloat();
        k.uvSet = pin(P_UV_SET).readInt() - 1;
        break;
    case AMBIENT_OCCLUSION:
        k.aoDistance = pin(P_AO_DISTANCE).readFloat();
        k.aoAlphaShadows = pin(P_ALPHA_SHADOWS).readBool();
        break;
    case MOTION_VECTOR:
        k.maxSpeed = pin(P_MAX_SPEED).readFloat();
        break;
    default:
        break;
    }
    // Without distributed tracing every pixel takes one centred sample.
    if (!k.distributedTracing)
        r.filterRadius = 0.5f;
}

void KernelSettings::readPreview(KernelSettingsFields& r)
{
    maxSamplesValue = pin(P_MAX_SAMPLES).readInt();
    r.rayEpsilon = 0.0f;
    r.pathTermPower = 0.3f;
    r.filterRadius = 1.0f;
    r.causticBlur = 1.0f;
    r.giClamp = 1.0e30f;
    r.maxDiffuseDepth = r.maxGlossyDepth = pin(P_MAX_DEPTH).readInt();
    r.alphaShadows = 0;
    r.alphaChannel = r.keepEnvironment = pin(P_ALPHA_CHANNEL).readBool();
    r.preview.previewObjectType = pin(P_PREVIEW_OBJECT_TYPE).readInt();
    r.preview.previewSize = pin(P_SIZE).readFloat();
}
