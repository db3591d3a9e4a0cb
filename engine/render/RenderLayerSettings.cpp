#include "render/RenderLayerSettings.h"

#include "nodes/NodeTypes.h"

RenderLayerSettings::RenderLayerSettings()
{
    initDefaults(NT_RENDER_LAYER);
}

void RenderLayerSettings::readNode()
{
    RenderLayerSettingsFields local;
    local.enabled = pin(P_ENABLED).readBool();
    local.layerId = pin(P_LAYER_ID).readInt();
    local.invert = pin(P_INVERT).readBool();
    local.visibilityOnly = pin(P_VISIBILITY_ONLY).readBool();
    storeIfDifferent([&](const RenderLayerSettingsData& current) { return current.samePayload(local); },
                     [&](RenderLayerSettingsData& record) { record.setPayload(local); });
}
