#pragma once
// Follows the resolution node of a render target: the film size, clamped to the render target
// node's resolution range.

#include <cstddef>
#include <cstdint>

#include "render/RenderSettings.h"
#include "render/SettingsRecord.h"

struct ResolutionSettingsFields
{
    int32_t width = 0;
    int32_t height = 0;
};

static_assert(sizeof(ResolutionSettingsFields) == 8, "layout");

class ResolutionSettingsData : public SettingsRecord<ResolutionSettingsFields>
{
};

class ResolutionSettings : public RenderSettings<ResolutionSettingsData>
{
public:
    ResolutionSettings();
    ~ResolutionSettings() override = default;

protected:
    void readNode() override;
};
