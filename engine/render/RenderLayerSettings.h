#pragma once
// Follows the render layer node of a render target: which render layer is rendered and how.

#include <cstddef>
#include <cstdint>

#include "render/RenderSettings.h"
#include "render/SettingsRecord.h"

struct RenderLayerSettingsFields
{
    uint8_t enabled = 0;
    uint8_t padding1[3] = {};
    int32_t layerId = 0;
    uint8_t invert = 0;
    uint8_t visibilityOnly = 0;
    uint8_t padding10[2] = {};
};

static_assert(offsetof(RenderLayerSettingsFields, invert) == 8, "layout");
static_assert(sizeof(RenderLayerSettingsFields) == 12, "layout");

class RenderLayerSettingsData : public SettingsRecord<RenderLayerSettingsFields>
{
};

class RenderLayerSettings : public RenderSettings<RenderLayerSettingsData>
{
public:
    RenderLayerSettings();
    ~RenderLayerSettings() override = default;

protected:
    void readNode() override;
};
