/*
 * Holds one render result as entries that start out empty and are overwritten together by each
 * store. Sample limits arrive as floats but scripts read them as integers, so they are converted
 * with saturation. The accessors read the entries back and therefore also see what a script has
 * written.
 */
#include "lua/LuaRenderResult.h"

#include <cmath>
#include <limits>

#include "api/zizuza.h"
#include "image/ImageBuffer.h"
#include "lua/LuaImageProperties.h"
#include "lua/LuaReadOnlyEntries.h"

namespace luaRenderResult
{
// Toward zero, saturated; NaN gives 0.
int32_t wholeSamples(float samples)
{
    // Tested first: NaN fails both comparisons below and would reach the cast, which is undefined
    // for it.
    if (std::isnan(samples))
        return 0;
    // The largest int32_t, 2147483647, becomes 2147483648 as a float. That value no longer fits,
    // so equality must saturate too.
    if (samples >= float(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (samples <= float(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // In range by now, so the cast only drops the fraction: 16.9 gives 16.
    return int32_t(samples);
}
} // namespace luaRenderResult

LuaRenderResult::LuaRenderResult()
{
    // The image entry starts as a value of the image kind that holds no image, so image() gives a
    // null reference before the first store.
    luaAddWritable(*this,
                   {
                       {"renderPassId", "Id of the render pass this result represents.", LuaValue(int32_t(-1))},
                       {"changeLevel", "Change level of this result.", LuaValue(int32_t(0))},
                       {"samples", "Samples calculated for the current result.", LuaValue(0.0f)},
                       {"blendedSamples", "Samples blended for the current result.", LuaValue(0.0f)},
                       {"maxSamples", "Max samples until we stop rendering.", LuaValue(int32_t(0))},
                       {"renderTime", "Time we have rendered until now (sec).", LuaValue(0.0f)},
                       {"samplesSec", "Samples per second rendered.", LuaValue(0.0f)},
                       {"image", "Rendered image (this can be an intermidate result).", LuaValue(LuaValue::IMAGE)},
                   });
}

void LuaRenderResult::store(const Zizuza::ApiRenderImage& image)
{
    get("renderPassId").setValue(LuaValue(int32_t(image.renderPassId)));
    // Scripts read 32-bit integers: the low half of the level.
    get("changeLevel").setValue(LuaValue(int32_t(uint32_t(image.changeLevel))));
    get("samples").setValue(LuaValue(image.calculatedSamples));
    get("blendedSamples").setValue(LuaValue(image.blendedSamples));
    get("maxSamples").setValue(LuaValue(luaRenderResult::wholeSamples(image.maxSamples)));
    get("renderTime").setValue(LuaValue(image.renderTime));
    get("samplesSec").setValue(LuaValue(image.samplesPerSecond));
    get("image").setValue(LuaValue(imageFromRenderImage(image)));
}

float LuaRenderResult::samples() const { return get("samples").value().getFloat(); }

float LuaRenderResult::renderTime() const { return get("renderTime").value().getFloat(); }

int32_t LuaRenderResult::maxSamples() const { return get("maxSamples").value().getInt(); }

// The returned reference shares ownership, so the caller can keep the image after this result has
// gone.
RefPtr<ImageBuffer> LuaRenderResult::image() const { return get("image").value().getImage(); }
