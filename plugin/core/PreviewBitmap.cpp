/*
 * Turns a material node into a small picture: the engine fills an RGBA byte buffer, which is then
 * copied pixel by pixel into a host bitmap. previewSettingsFor settles the sample count and object
 * size from the caller's wish, the preferences in rvlPrefs and fixed defaults, and makePreview
 * hands them to the engine. The buffer lives only for the one call.
 */
#include "PreviewBitmap.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Logging.h"
#include "MyPrefs.h"
#include "core/PluginState.h"

namespace {

constexpr uint32_t kDefaultPreviewSamples = 64;
constexpr float kDefaultPreviewSize = 0.1f;

// Cuts the fraction off instead of rounding: 0.5 gives 127.5 and so 127. The result stays within 0
// to 255 whatever the colour transformation returns.
Int32 toByte(Float value)
{
    const Float scaled = value * 255.0;
    // Written as a negated comparison so that NaN, which compares false with everything, ends as 0
    // and never reaches the integer conversion.
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 255.0 ? 255 : Int32(scaled);
}

void copyPixels(const std::vector<uint8_t>& pixels, BaseBitmap& bmp, BaseBitmap* alpha, COLORSPACETRANSFORMATION transform)
{
    const Int32 width = bmp.GetBw(), height = bmp.GetBh();
    for (Int32 y = 0; y < height; ++y)
        for (Int32 x = 0; x < width; ++x)
        {
            // Rows follow each other without padding, four bytes a pixel: at width 10, x 3 and y 2
            // the offset is (2 * 10 + 3) * 4 = 92. The buffer must therefore match the bitmap's
            // size exactly.
            const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const Vector64 colour = TransformColor(Vector64(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0), transform);
            bmp.SetPixel(x, y, toByte(colour.x), toByte(colour.y), toByte(colour.z));
            // Alpha is coverage rather than colour, so the byte goes over without the
            // transformation.
            bmp.SetAlphaPixel(alpha, x, y, p[3]);
        }
}

} // namespace

PreviewSettings previewSettingsFor(Int32 samples)
{
    PreviewSettings settings {kDefaultPreviewSamples, kDefaultPreviewSize};
    // Without preferences the value 0 stands for no preference, and the tests for above 0 let it
    // fall through to the default.
    const Int32 preferred = rvlPrefs != nullptr ? rvlPrefs->previewSamples : 0;
    if (samples > 0)
        settings.samples = uint32_t(samples);
    else if (preferred > 0)
        settings.samples = uint32_t(preferred);
    const float size = rvlPrefs != nullptr ? float(rvlPrefs->previewSize) : 0.0f;
    if (size > 0.0f)
        settings.objectSize = size;
    return settings;
}

bool makePreview(Zizuza::ApiNode* node, BaseBitmap* bmp, Int32 plane, Int32 samples, COLORSPACETRANSFORMATION transform)
{
    if (node == nullptr || bmp == nullptr)
        return false;
    const Int32 width = bmp->GetBw(), height = bmp->GetBh();
    BaseBitmap* alpha = bmp->GetChannelNum(0);
    if (alpha == nullptr)
        alpha = bmp->AddChannel(true, true);

    // Cleared, so that a preview the engine refused leaves defined pixels.
    std::vector<uint8_t> pixels;
    try
    {
        pixels.assign(size_t(width) * size_t(height) * 4, 0);
    }
    catch (const std::bad_alloc&)
    {
        GePrintF("no memory for a material preview of %d x %d", width, height);
        // The bitmap's pixels are untouched on this way out, though an alpha channel may already
        // have been added.
        return false;
    }

    const PreviewSettings settings = previewSettingsFor(samples);
    const bool rendered = Zizuza::ApiRenderEngine::previewMaterial(node, uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)), settings.samples,
                                                                   settings.objectSize, plane != 0 ? Zizuza::PLANE : Zizuza::SPHERE,
                                                                   pixels.data());
    // Copied after a refusal too, since the zeroed buffer then overwrites whatever the bitmap
    // showed before.
    copyPixels(pixels, *bmp, alpha, transform);
    return rendered;
}
