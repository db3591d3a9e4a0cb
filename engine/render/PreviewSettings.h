#pragma once
// The complete settings of one preview render: a private default imager (linear response,
// gamma 2.2, no vignetting) and material preview kernel, and the current job's size, samples,
// object and compiled shaders.

#include <cstdint>
#include <utility>

#include "nodes/RefCounter.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"
#include "render/ResolutionSettings.h"
#include "shaders/ShaderData.h"

class PreviewSettings
{
public:
    static constexpr std::uint32_t defaultMaxSamples = 32;
    static constexpr std::int32_t defaultSize = 50;

    // Builds the defaults from a temporary graph of the default imager and kernel nodes.
    PreviewSettings();

    void setSamplesAndObjectSize(std::uint32_t maxSamples, float objectSize);
    void setResolution(std::pair<std::uint32_t, std::uint32_t> size);

    RefPtr<ImagerSettingsData> imager;
    KernelSettingsData kernel;
    ResolutionSettingsData resolution;
    ShaderData shaders;
    std::uint32_t maxSamples = defaultMaxSamples;

private:
    void buildDefaults();
};
