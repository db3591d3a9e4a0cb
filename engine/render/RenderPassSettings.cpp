#include "render/RenderPassSettings.h"

#include "nodes/EngineVersion.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePinInfoSet.h"
#include "nodes/NodeTypes.h"

namespace renderPassSettingsDetail
{

// Calls visit(pass) for every pass pin of the render passes node type, in the type's pin order.
template <typename Visit>
void forEachPassPin(Visit visit)
{
    const NodeInfo* info = NodeTypeRegistry::instance().nodeInfo(NT_RENDER_PASSES);
    const PinLayout* layout = info ? info->pinInfos.layoutForVersion(currentEngineVersion) : nullptr;
    if (!layout)
        return;
    for (uint32_t i = 0; i < layout->count(); ++i)
    {
        const PinId pinId = PinId(layout->info(i)->id);
        RenderPassId pass;
        if (findRenderPassIdForPinId(pinId, pass))
            visit(pinId, pass);
    }
}

} // namespace renderPassSettingsDetail

RenderPassWipeSettings::RenderPassWipeSettings()
{
    initDefaults(NT_RENDER_PASSES);
}

void RenderPassWipeSettings::readNode()
{
    RenderPassWipeData local;
    // The beauty pass has no pin because it cannot be switched off: it is always rendered, and
    // a film without it would hold no pass at all.
    local.passes.insert(RENDER_PASS_BEAUTY);
    renderPassSettingsDetail::forEachPassPin([&](PinId pinId, RenderPassId pass) {
        if (pin(pinId).readBool() && pass < RENDER_PASS_INFO_OFFSET)
            local.passes.insert(pass);
    });
    local.motionBlur = !pin(P_RENDER_PASS_MOTION_VECTOR).readBool();
    storeIfDifferent([&](const RenderPassWipeData& current) { return current.equals(local); },
                     [&](RenderPassWipeData& record) { record.assignFrom(local); });
}

RenderPassNoWipeSettings::RenderPassNoWipeSettings()
{
    initDefaults(NT_RENDER_PASSES);
}

void RenderPassNoWipeSettings::readNode()
{
    RenderPassNoWipeData local;
    renderPassSettingsDetail::forEachPassPin([&](PinId pinId, RenderPassId pass) {
        if (pin(pinId).readBool() && pass >= RENDER_PASS_INFO_OFFSET)
            local.infoPasses.insert(pass);
    });
    local.infoMaxSamples = pin(P_RENDER_PASS_INFO_MAX_SAMPLES).readInt();
    local.aoMaxSamples = pin(P_RENDER_PASS_AO_MAX_SAMPLES).readInt();
    local.infoAfterBeauty = pin(P_RENDER_PASS_INFO_AFTER_BEAUTY).readBool();
    local.postProcEnvironment = pin(P_POST_PROC_ENVIRONMENT).readBool();
    local.filterRadius = filterRadius();
    local.applyTonemapping = pin(P_APPLY_TONEMAPPING).readBool();
    local.reserved20 = 0;
    local.zDepthMax = pin(P_Z_DEPTH_MAX).readFloat();
    local.uvMax = pin(P_UV_MAX).readFloat();
    local.uvSet = pin(P_UV_SET).readInt() - 1;
    local.maxSpeed = pin(P_MAX_SPEED).readFloat();
    local.aoDistance = pin(P_AO_DISTANCE).readFloat();
    local.aoAlphaShadows = pin(P_ALPHA_SHADOWS).readBool();
    local.distributedTracing = pin(P_DISTRUBUTED_TRACING).readBool();
    local.reserved45 = 0;
    local.reserved47 = 1;
    storeIfDifferent([&](const RenderPassNoWipeData& current) { return current.equals(local); },
                     [&](RenderPassNoWipeData& record) { record.assignFrom(local); });
}
