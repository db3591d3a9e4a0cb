#pragma once
// Follows the kernel node of a render target: the kernel kind and its values as a kernel
// settings record, and the kernel's sample limit beside the record, so that a new limit neither
// changes the record nor restarts rendering.

#include "render/KernelSettingsData.h"
#include "render/RenderSettings.h"

class KernelSettings : public RenderSettings<KernelSettingsData>
{
public:
    // The wireframe info channel, which a render target without kernel node shows.
    static constexpr int32_t defaultInfoChannel = 7;
    static constexpr int32_t defaultMaxSamples = 100;

    // Whom the settings serve: the material preview kernel renders only material previews, so a
    // render target refuses it as it refuses any kernel it cannot render with.
    enum class Use
    {
        RenderTarget,
        MaterialPreview,
    };

    explicit KernelSettings(Use use = Use::RenderTarget);
    ~KernelSettings() override = default;

    float maxSamples();

protected:
    void readNode() override;
    void onDefaults() override;

private:
    Use use;
    int32_t maxSamplesValue = 0;

    void readShared(KernelSettingsFields& r);
    void readPmc(KernelSettingsFields& r);
    void readDirectLighting(KernelSettingsFields& r);
    void readPathTracing(KernelSettingsFields& r);
    void readInfo(KernelSettingsFields& r);
    void readPreview(KernelSettingsFields& r);
    float coherentRatio();
};
