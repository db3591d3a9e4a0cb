#pragma once
// What a preview render asks of the device it runs on: a preview film of a size, the preview's
// compiled shaders in a data context of their own, sample batches and tone mapping. Every
// operation answers a render thread status code (0 success, 1 the preview film could not be
// allocated, 4 a launch or read-back failed, 7 a data or context operation failed).

#include <cstdint>

class ImagerSettingsData;
class KernelSettingsData;
class RenderResult;
class ResolutionSettingsData;
struct ShaderData;

class PreviewDevice
{
public:
    // A film of the record's size, cleared; null frees the film.
    virtual int setPreview(const ResolutionSettingsData* resolution) = 0;
    // Null releases the preview's shader data.
    virtual int setPreviewShaderData(const ShaderData* shaders) = 0;
    // Previews run between these two, so that the scene's data stays on the device meanwhile.
    virtual int activatePreviewContext() = 0;
    virtual int activateSceneContext() = 0;
    // Adds the samples per pixel the batch rendered to samples.
    virtual int renderPreviewSamples(const KernelSettingsData& kernel, std::uint32_t batch,
                                     std::uint32_t& samples) = 0;
    // The film tone mapped into image, whose sample count becomes samples (0 when negative).
    virtual int toneMapPreview(const ImagerSettingsData& imager, const KernelSettingsData& kernel,
                               RenderResult& image, float samples) = 0;

protected:
    ~PreviewDevice() = default;
};
