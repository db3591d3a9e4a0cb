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

    // The defaults, built once for the process from a temporary graph of the default imager and
    // kernel nodes.
    PreviewSettings();
    // Builds the defaults now, where a preview queue is installed: a render thread that built
    // them would take the change manager's lock, which a client's pick or stop holds while it
    // waits for the render threads.
    static void prepareDefaults();

    void setSamplesAndObjectSize(std::uint32_t maxSamples, float objectSize);
    void setResolution(std::pair<std::uint32_t, std::uint32_t> size);

    RefPtr<ImagerSettingsData> imager;
    KernelSettingsData kernel;
    ResolutionSettingsData resolution;
    ShaderData shaders;
    std::uint32_t maxSamples = defaultMaxSamples;

};
