/*
 * Averages images by weight, either from a list in one call or source by source through an owned
 * accumulator. Both routes square the colour of non-linear pixels, sum weight times value and take
 * the root at the end; the list route divides the weights by their total beforehand, the
 * incremental one divides the sum on resolving. The arithmetic relies on resize for 16-byte
 * aligned blocks whose pitch follows from type and width. resize also zeroes the weight, so
 * callers set it afterwards.
 */
#include "image/BlendableImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "base/Log.h"
#include "image/ImageTypeInfo.h"

namespace blendableImageDetail
{
constexpr size_t unitBytes = 16;

// Lanes 0 to 2 hold colour, lane 3 alpha.
inline __m128 alphaMask()
{
    // _mm_set_epi32 takes the highest lane first, so the -1, all bits set, lands in lane 3.
    return _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
}

inline __m128 select(__m128 mask, __m128 ifSet, __m128 ifClear)
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

// (r², g², b², a): the squared space in which colour is averaged.
inline __m128 squaredColour(__m128 value, __m128 alpha)
{
    return select(alpha, value, _mm_mul_ps(value, value));
}

inline __m128 rootColour(__m128 value, __m128 alpha)
{
    // Undoes squaredColour after averaging. Alpha was summed unsquared and passes through: equal
    // parts of 0 and 1 give colour 0.7071 but alpha 0.5.
    return select(alpha, value, _mm_sqrt_ps(value));
}

// Takes values in 0..255 and rounds halves up: 127.5 gives 128. Members of BlendableImage that
// call toByte get the static member instead, which expects 0..1, since class scope is searched
// first.
inline unsigned char toByte(float value)
{
    // Accumulators are sums of non-negative terms; NaN cannot reach here but reads as 0 all the same.
    if (!(value > 0.0f))
        return 0;
    // Comparing before the cast keeps large values out of it: 255.6 would become 256.1, which
    // unsigned char can't hold, and that conversion is undefined.
    return value >= 254.5f ? 255 : static_cast<unsigned char>(value + 0.5f);
}

// An 8-bit unit of four pixels R, G, B, A as channel-major floats: four reds, four greens, four
// blues, four alphas, each colour squared.
inline void ldrUnitToSquaredFloats(const unsigned char* bytes, float* out)
{
    for (int pixel = 0; pixel < 4; ++pixel)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            const float v = bytes[4 * pixel + channel];
            // Green of pixel 2 is byte 9 and goes to float 6.
            out[4 * channel + pixel] = v * v;
        }
        out[12 + pixel] = bytes[4 * pixel + 3];
    }
}

// Inverse of ldrUnitToSquaredFloats. The scale applies before the root because the sums are of
// squares; blendLdr passes 1 as its weights are already shares, resolveFrom passes one over the
// total weight.
inline void squaredFloatsToLdrUnit(const float* acc, float scale, unsigned char* bytes)
{
    for (int pixel = 0; pixel < 4; ++pixel)
    {
        for (int channel = 0; channel < 3; ++channel)
            bytes[4 * pixel + channel] = toByte(std::sqrt(acc[4 * channel + pixel] * scale));
        bytes[4 * pixel + 3] = toByte(acc[12 + pixel] * scale);
    }
}

// Sums w × f(source) into the accumulator of one 8-bit row, or sets it when overwrite is given.
void accumulateLdrRow(const unsigned char* row, size_t pitch, float w, bool overwrite, float* acc)
{
    float unit[16];
    for (size_t offset = 0; offset < pitch; offset += unitBytes)
    {
        ldrUnitToSquaredFloats(row + offset, unit);
        // One float per byte, so the byte offset is the float index too: a row of pitch 32 fills
        // 32 floats, 128 bytes, the HDR_RGBA pitch of the same width.
        float* target = acc + offset;
        for (int i = 0; i < 16; ++i)
            target[i] = overwrite ? w * unit[i] : target[i] + w * unit[i];
    }
}

void* alignedBlock(size_t bytes)
{
    // aligned_alloc wants a multiple of the alignment, so 17 becomes 32. Zero bytes give null
    // without an allocation, which is why callers test the size before taking null for a failure.
    return bytes ? std::aligned_alloc(unitBytes, (bytes + unitBytes - 1) / unitBytes * unitBytes) : nullptr;
}
} // namespace blendableImageDetail

using namespace blendableImageDetail;

BlendableImage::~BlendableImage() = default;

uint32_t BlendableImage::pitchFor(ImageType type, unsigned width)
{
    // LDR_MONO at width 17 gives 20 pixels, 20 bytes, then 32. The 64-bit type keeps the sum and
    // product from wrapping before the range test.
    const uint64_t groups = (uint64_t(width) + 3) / 4 * 4;
    const uint64_t bytes = (groups * imageTypeInfo(type).bytesPerPixel + 15) / 16 * 16;
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

bool BlendableImage::isHdr() const
{
    return imageTypeInfo(imageType).isHdr != 0;
}

bool BlendableImage::resize(ImageType type, bool linearValues, Zizuza::Vec2<unsigned> size)
{
    const uint32_t newPitch = pitchFor(type, size.x);
    const uint64_t pixelCount = uint64_t(size.x) * size.y;
    const uint64_t bytes = uint64_t(newPitch) * size.y;
    // A pitch of 0 is normal at width 0 but means overflow at other widths.
    if (pixelCount > maxPixels || (size.x && !newPitch))
    {
        Log::error("image of %ux%u pixels is too large", size.x, size.y);
        clear();
        return false;
    }
    // byteCount() still uses the old pitch and height, so the fields must not change before this
    // test. When the size differs, the new block is allocated before reset frees the old one, so
    // both exist for a moment.
    if (bytes != byteCount())
    {
        block.reset(static_cast<unsigned char*>(alignedBlock(size_t(bytes))));
        if (bytes && !block)
        {
            Log::error("not enough memory for an image of %ux%u pixels", size.x, size.y);
            clear();
            return false;
        }
    }
    imageType = type;
    linear = linearValues;
    imageWidth = size.x;
    imageHeight = size.y;
    rowPitch = newPitch;
    blendWeight = 0.0f;
    return true;
}

// Leaves the accumulator alone: resize calls this on failure, and resolveFrom may then still hold
// a reference to *intermediate.
void BlendableImage::clear()
{
    block.reset();
    imageType = LDR_RGBA;
    linear = false;
    imageWidth = imageHeight = 0;
    rowPitch = 0;
    blendWeight = 0.0f;
}

void BlendableImage::clearAll()
{
    clear();
    intermediate.reset();
}

bool BlendableImage::copyFrom(const BlendableImage& source)
{
    if (&source == this)
        return true;
    if (!resize(source.imageType, source.linear, source.size()))
        return false;
    blendWeight = source.blendWeight;
    // Equal type and width give equal pitch, so one memcpy covers the whole block, padding
    // included. For an accumulator that holds only when it is labelled HDR_RGBA, the case in which
    // resolveIncrementalBlend copies one.
    if (block && source.block)
        std::memcpy(block.get(), source.block.get(), byteCount());
    return true;
}

// Hands the block over without copying pixels and leaves the source empty with weight 0.
// Accumulators stay with their owners on both sides.
void BlendableImage::moveFrom(BlendableImage& source)
{
    if (&source == this)
        return;
    block = std::move(source.block);
    imageType = source.imageType;
    linear = source.linear;
    imageWidth = source.imageWidth;
    imageHeight = source.imageHeight;
    rowPitch = source.rowPitch;
    blendWeight = source.blendWeight;
    source.clear();
}

void BlendableImage::copyToLdr(BlendableImage& target) const
{
    if (&target == this)
        return;
    if (!block)
    {
        target.clear();
        target.imageType = imageType == HDR_RGBA ? LDR_RGBA : LDR_MONO;
        target.linear = linear;
        return;
    }
    if (!isHdr())
    {
        target.copyFrom(*this);
        return;
    }
    const bool colour = imageType == HDR_RGBA;
    if (!target.resize(colour ? LDR_RGBA : LDR_MONO, linear, size()))
        return;
    target.blendWeight = blendWeight;
    const size_t valuesPerRow = size_t(imageWidth) * (colour ? 4 : 1);
    for (unsigned y = 0; y < imageHeight; ++y)
    {
        const auto* in = reinterpret_cast<const float*>(block.get() + size_t(y) * rowPitch);
        unsigned char* out = target.block.get() + size_t(y) * target.rowPitch;
        // Clears the padding, which the loop below doesn't reach: at width 5 in RGBA it writes 20
        // of 32 bytes.
        std::memset(out, 0, target.rowPitch);
        for (size_t i = 0; i < valuesPerRow; ++i)
            out[i] = toByte(in[i]);
    }
}

// Needs a non-empty list, which blend ensures. This image is refused as a source because resize
// would zero its weight and might drop its block.
bool BlendableImage::checkSources(const std::vector<const BlendableImage*>& sources) const
{
    const BlendableImage* first = sources.front();
    if (!first || first == this)
    {
        Log::error("Invalid source blend buffer pointer passed.");
        return false;
    }
    // The negated comparison makes NaN fail too, like 0 and negative weights.
    if (!(first->blendWeight > 0.0f))
    {
        Log::error("Blend image with invalid weight passed.");
        return false;
    }
    // Type is tested on the first source alone, as the others must match it. Linear 8-bit images
    // are refused because accumulateLdrRow squares colour regardless.
    if (first->imageType != HDR_RGBA && !(first->imageType == LDR_RGBA && !first->linear))
    {
        Log::error("Only blending of RGBA images is currently supported.");
        return false;
    }
    for (size_t i = 1; i < sources.size(); ++i)
    {
        const BlendableImage* other = sources[i];
        if (!other || other == this)
        {
            Log::error("Invalid source blend buffer pointer passed.");
            return false;
        }
        if (other->imageType != first->imageType || other->linear != first->linear
            || other->imageWidth != first->imageWidth || other->imageHeight != first->imageHeight)
        {
            Log::error("Mismatching source blend buffers passed.");
            return false;
        }
        if (!(other->blendWeight > 0.0f))
        {
            Log::error("Blend image with invalid weight passed.");
            return false;
        }
    }
    return true;
}

bool BlendableImage::blend(const std::vector<const BlendableImage*>& sources)
{
    // A lone source is copied with its weight and doesn't go through checkSources, so mono images
    // pass here too.
    if (sources.size() == 1 && sources.front() && sources.front() != this)
        return copyFrom(*sources.front());
    if (sources.empty())
    {
        Log::error("No source images passed for blending.");
        return false;
    }
    if (!checkSources(sources))
        return false;
    const BlendableImage& first = *sources.front();
    float total = 0.0f;
    for (const BlendableImage* source : sources)
        total += source->blendWeight;
    if (!resize(first.imageType, first.linear, first.size()))
        return false;
    // The scratch row is sized from rowPitch, hence after resize. HDR sums fit in a register and
    // need none.
    if (imageType == LDR_RGBA && !ensureScratch())
        return false;
    // Keeping the total lets the result be blended again in proportion. Weights 1 and 3 become
    // shares 0.25 and 0.75 below.
    blendWeight = total;
    std::vector<float> weights;
    weights.reserve(sources.size());
    for (const BlendableImage* source : sources)
        weights.push_back(source->blendWeight / total);
    if (imageType == HDR_RGBA)
        blendHdr(sources, weights);
    else
        blendLdr(sources, weights);
    return true;
}

bool BlendableImage::ensureScratch()
{
    // Capacity counts 8-bit RGBA pixels, while the row holds four floats for each: pitch 32 means
    // 8 pixels and 32 floats.
    if (scratchRow && scratchCapacity == rowPitch / 4)
        return true;
    scratchRow.reset(static_cast<float*>(alignedBlock(size_t(rowPitch) * sizeof(float))));
    scratchCapacity = scratchRow ? rowPitch / 4 : 0;
    if (!scratchRow && rowPitch)
    {
        Log::error("not enough memory for a blend row of %u pixels", rowPitch / 4);
        clear();
        return false;
    }
    return true;
}

void BlendableImage::blendHdr(const std::vector<const BlendableImage*>& sources, const std::vector<float>& weights)
{
    const __m128 alpha = alphaMask();
    const size_t units = rowPitch / unitBytes;
    const size_t count = sources.size();
    std::vector<const float*> rows(count);
    std::vector<__m128> w(count);
    for (size_t i = 0; i < count; ++i)
        w[i] = _mm_set1_ps(weights[i]);
    for (unsigned y = 0; y < imageHeight; ++y)
    {
        const size_t rowOffset = size_t(y) * rowPitch;
        for (size_t i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<const float*>(sources[i]->block.get() + rowOffset);
        auto* out = reinterpret_cast<float*>(block.get() + rowOffset);
        // All sources of one unit are summed in a register: the output is written once.
        for (size_t u = 0; u < units; ++u)
        {
            __m128 acc = _mm_setzero_ps();
            for (size_t i = 0; i < count; ++i)
            {
                // The aligned load works because blocks start aligned and pitches are multiples of
                // 16. One unit here is one pixel.
                __m128 value = _mm_load_ps(rows[i] + 4 * u);
                if (!linear)
                    value = squaredColour(value, alpha);
                acc = _mm_add_ps(acc, _mm_mul_ps(w[i], value));
            }
            _mm_store_ps(out + 4 * u, linear ? acc : rootColour(acc, alpha));
        }
    }
}

void BlendableImage::blendLdr(const std::vector<const BlendableImage*>& sources, const std::vector<float>& weights)
{
    float* acc = scratchRow.get();
    for (unsigned y = 0; y < imageHeight; ++y)
    {
        const size_t rowOffset = size_t(y) * rowPitch;
        // The first source overwrites, which restarts the scratch row for each y; otherwise the
        // previous row's sums would carry in.
        for (size_t i = 0; i < sources.size(); ++i)
            accumulateLdrRow(sources[i]->block.get() + rowOffset, rowPitch, weights[i], i == 0, acc);
        unsigned char* out = block.get() + rowOffset;
        for (size_t offset = 0; offset < rowPitch; offset += unitBytes)
            squaredFloatsToLdrUnit(acc + offset, 1.0f, out + offset);
    }
}

bool BlendableImage::accumulate(const BlendableImage& source)
{
    if (!source.block)
    {
        Log::error("Can't accumulate empty HDR buffers");
        return false;
    }
    if (source.imageType != HDR_RGBA && !(source.imageType == LDR_RGBA && !source.linear))
    {
        Log::error("Only blending of RGBA images is currently supported.");
        return false;
    }
    // A weight of 0 would make the resolve divide by zero.
    if (!(source.blendWeight > 0.0f))
    {
        Log::error("Blend image with invalid weight passed.");
        return false;
    }
    if (!intermediate)
    {
        auto fresh = std::make_unique<BlendableImage>();
        // Allocated as HDR_RGBA whatever the source is, then relabelled with the source's type and
        // linearity, which later sources must match and resolveFrom chooses by. It is installed
        // after allocation succeeds, so a failure leaves no accumulator behind.
        if (!fresh->resize(HDR_RGBA, false, source.size()))
            return false;
        fresh->imageType = source.imageType;
        fresh->linear = source.linear;
        intermediate = std::move(fresh);
    }
    else if (intermediate->imageType != source.imageType || intermediate->linear != source.linear
             || intermediate->imageWidth != source.imageWidth || intermediate->imageHeight != source.imageHeight)
    {
        Log::error("Mismatching incremental blend image");
        return false;
    }
    // Weight 0 marks a fresh accumulator with undefined pixels, so the test must come before the
    // addition below. Raw weights go in as the total isn't known yet: values 1 and 3 with weight 2
    // each sum to 8 and resolve to 8 / 4 = 2.
    addToAccumulator(source, source.blendWeight, intermediate->blendWeight == 0.0f);
    intermediate->blendWeight += source.blendWeight;
    return true;
}

void BlendableImage::addToAccumulator(const BlendableImage& source, float sourceWeight, bool overwrite)
{
    BlendableImage& acc = *intermediate;
    // The accumulator holds 16 bytes per pixel whatever it is labelled with.
    const size_t accPitch = pitchFor(HDR_RGBA, acc.imageWidth);
    for (unsigned y = 0; y < acc.imageHeight; ++y)
    {
        const unsigned char* in = source.block.get() + size_t(y) * source.rowPitch;
        auto* out = reinterpret_cast<float*>(acc.block.get() + size_t(y) * accPitch);
        if (source.imageType == LDR_RGBA)
        {
            // The floats stay channel-major within each group of four pixels, so this accumulator
            // can't be read as ordinary HDR pixels; squaredFloatsToLdrUnit restores the order on
            // resolving.
            accumulateLdrRow(in, source.rowPitch, sourceWeight, overwrite, out);
            continue;
        }
        const __m128 w = _mm_set1_ps(sourceWeight);
        const __m128 alpha = alphaMask();
        const auto* values = reinterpret_cast<const float*>(in);
        for (size_t u = 0; u < accPitch / unitBytes; ++u)
        {
            __m128 value = _mm_load_ps(values + 4 * u);
            if (!source.linear)
                value = squaredColour(value, alpha);
            const __m128 term = _mm_mul_ps(w, value);
            _mm_store_ps(out + 4 * u, overwrite ? term : _mm_add_ps(_mm_load_ps(out + 4 * u), term));
        }
    }
}

// What becomes of acc depends on its type: the LDR_RGBA branch leaves it intact, the HDR_RGBA
// branch takes its block and leaves it empty.
void BlendableImage::resolveFrom(BlendableImage& acc)
{
    // Above 0, as accumulate refuses other weights.
    const float total = acc.blendWeight;
    const float reciprocal = 1.0f / total;
    if (acc.imageType == LDR_RGBA)
    {
        if (!resize(LDR_RGBA, false, acc.size()))
            return;
        blendWeight = total;
        const size_t accPitch = pitchFor(HDR_RGBA, acc.imageWidth);
        for (unsigned y = 0; y < imageHeight; ++y)
        {
            const auto* in = reinterpret_cast<const float*>(acc.block.get() + size_t(y) * accPitch);
            unsigned char* out = block.get() + size_t(y) * rowPitch;
            for (size_t offset = 0; offset < rowPitch; offset += unitBytes)
                squaredFloatsToLdrUnit(in + offset, reciprocal, out + offset);
        }
        return;
    }
    if (acc.imageType != HDR_RGBA)
    {
        Log::error("Unknown image type %d", int(acc.imageType));
        clear();
        return;
    }
    moveFrom(acc);
    blendWeight = total;
    const __m128 r = _mm_set1_ps(reciprocal);
    const __m128 alpha = alphaMask();
    auto* values = reinterpret_cast<float*>(block.get());
    // Rows lie back to back, so one loop scales the whole image in place.
    const size_t units = byteCount() / unitBytes;
    for (size_t u = 0; u < units; ++u)
    {
        const __m128 scaled = _mm_mul_ps(_mm_load_ps(values + 4 * u), r);
        _mm_store_ps(values + 4 * u, linear ? scaled : rootColour(scaled, alpha));
    }
}

// Without an accumulator the image is emptied, whereas resolveIncrementalBlend leaves it as it
// was.
void BlendableImage::finishIncrementalBlend()
{
    if (!intermediate)
    {
        Log::warning("Finished incremental blend without any actual blending.");
        clear();
        return;
    }
    resolveFrom(*intermediate);
    intermediate.reset();
}

void BlendableImage::resolveIncrementalBlend()
{
    if (!intermediate)
    {
        Log::warning("can't get intermediate -> no incremental blending");
        return;
    }
    if (intermediate->imageType == LDR_RGBA)
    {
        resolveFrom(*intermediate);
        return;
    }
    // Resolving takes the accumulator's block over; a copy carries the sums on.
    BlendableImage kept;
    // If the copy fails, this image is emptied but the accumulator still holds its sums.
    if (!kept.copyFrom(*intermediate))
    {
        clear();
        return;
    }
    resolveFrom(*intermediate);
    // The accumulator gets its sums, type and weight back. The weight isn't 0, so the next source
    // is added instead of overwriting.
    intermediate->moveFrom(kept);
}
