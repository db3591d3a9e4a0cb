/*
 * Turns displacement textures into blocks of 16-bit heights and joins the blocks into the arrays
 * for the kernels. buildBlock samples a texture into a square grid and reduces it step by step to
 * (min, max) levels. update matches materials to kept entries by pixel array and level of detail,
 * builds absent blocks and drops unused ones; publish then sets the entries' offsets and fills the
 * index from them. The entries are used without a lock, while publishLock guards what copyTo and
 * changeLevel read.
 */
#include "geometry/primitives/DisplacementDataCache.h"

#include <algorithm>
#include <type_traits>

#include "base/Log.h"
#include "image/ImageTypeInfo.h"

namespace displacementCacheDetail
{
bool samePlace(const DisplacementMaterialData& material, const ConstRefArray<unsigned char>* pixels, int32_t level)
{
    return material.pixels.get() == pixels && material.levelOfDetail == level;
}

// Bilinear sample positions along one axis of n samples over a wrapping texture of `size` pixels.
struct Taps
{
    std::vector<int32_t> first, second;
    std::vector<float> weight;

    Taps(int32_t n, int32_t size) : first(size_t(n)), second(size_t(n)), weight(size_t(n))
    {
        for (int32_t i = 0; i < n; ++i)
        {
            // The weight counts from the pixel's index, with no half-pixel shift. For n = 16 and
            // size = 8, sample 15 lies at 7.75: pixels 7 and, wrapped, 0, with weight 0.75.
            const float position = (float(i) + 0.5f) / float(n) * float(size);
            // Rounding can land on size itself for huge sizes; the last pixel is the one meant.
            const int32_t p0 = std::min(int32_t(position), size - 1);
            first[size_t(i)] = p0;
            second[size_t(i)] = (p0 + 1) % size;
            weight[size_t(i)] = position - float(p0);
        }
    }
};

// Writes n x n heights row by row, each blended from four pixels. components is the step between
// pixels; only the first component of each is read.
template <typename Pixel>
void sampleHeights(const Pixel* pixels, int32_t width, int32_t height, int32_t components, int32_t n, uint16_t* out)
{
    constexpr bool isFloat = std::is_same<Pixel, float>::value;
    const Taps columns(n, width), rows(n, height);
    for (int32_t j = 0; j < n; ++j)
    {
        const Pixel* row0 = pixels + size_t(rows.first[size_t(j)]) * size_t(width) * size_t(components);
        const Pixel* row1 = pixels + size_t(rows.second[size_t(j)]) * size_t(width) * size_t(components);
        const float fy = rows.weight[size_t(j)];
        for (int32_t i = 0; i < n; ++i)
        {
            const size_t x0 = size_t(columns.first[size_t(i)]) * size_t(components);
            const size_t x1 = size_t(columns.second[size_t(i)]) * size_t(components);
            const float fx = columns.weight[size_t(i)];
            const float v = (1.0f - fy) * ((1.0f - fx) * float(row0[x0]) + fx * float(row0[x1]))
                            + fy * ((1.0f - fx) * float(row1[x0]) + fx * float(row1[x1]));
            // Both branches keep h from going below 0, which encodeHeight does not do itself. A
            // byte gains half a step: 200 gives 200.5 / 255, about 0.786, and 255 gives just over
            // 1, which encodeHeight caps.
            float h;
            if constexpr (isFloat)
                h = v > 0.0f ? v : 0.0f;
            else
                h = v > 0.0f ? (v + 0.5f) / 255.0f : 0.5f / 255.0f;
            out[size_t(j) * size_t(n) + size_t(i)] = DisplacementDataCache::encodeHeight(h);
        }
    }
}

// The four source positions 2t - 1 to 2t + 2 of pyramid texel t, wrapped into 0 to side - 1.
void windowOf(int32_t t, int32_t side, size_t (&out)[4])
{
    for (int32_t k = 0; k < 4; ++k)
    {
        // Runs from -1 to side, so one addition or subtraction is enough. For side = 2 and t = 0,
        // the positions -1, 0, 1, 2 become 1, 0, 1, 0.
        int32_t position = 2 * t - 1 + k;
        if (position < 0)
            position += side;
        else if (position >= side)
            position -= side;
        out[k] = size_t(position);
    }
}

// Level `level` of the pyramid from the grid below it (the heights, or level + 1): each texel
// takes the 4 x 4 window around its 2 x 2 source texels, all but the window's first corner.
void buildPyramidLevel(uint16_t* target, const uint16_t* source, bool sourceIsHeights, int32_t level)
{
    const int32_t side = 1 << level;
    const int32_t sourceSide = side * 2;
    // Heights are single values, levels (min, max) pairs.
    const size_t stride = sourceIsHeights ? 1 : 2;
    const size_t maxOffset = sourceIsHeights ? 0 : 1;
    for (int32_t y = 0; y < side; ++y)
    {
        size_t rows[4];
        windowOf(y, sourceSide, rows);
        for (int32_t x = 0; x < side; ++x)
        {
            size_t columns[4];
            windowOf(x, sourceSide, columns);
            uint16_t low = 65535, high = 0;
            for (int r = 0; r < 4; ++r)
            {
                const uint16_t* row = source + rows[r] * size_t(sourceSide) * stride;
                // Skips one texel, leaving 15. In a 2 x 2 source the wrapped window meets the
                // skipped texel again at r = 2, c = 2, so it still counts there.
                for (int c = r == 0 ? 1 : 0; c < 4; ++c)
                {
                    low = std::min(low, row[columns[c] * stride]);
                    high = std::max(high, row[columns[c] * stride + maxOffset]);
                }
            }
            const size_t pair = size_t(y) * size_t(side) + size_t(x);
            target[2 * pair] = low;
            target[2 * pair + 1] = high;
        }
    }
}
} // namespace displacementCacheDetail

using namespace displacementCacheDetail;

// Sums the 4^k pairs of levels 0 to level - 1, so it is both the start of that pyramid level and,
// in a block of that level, of the heights. Level 2 gives 2 * 15 / 3 = 10.
size_t DisplacementDataCache::pyramidLength(int32_t level)
{
    return 2 * (((size_t(1) << (2 * level)) - 1) / 3);
}

size_t DisplacementDataCache::blockLength(int32_t level)
{
    return pyramidLength(level) + (size_t(1) << (2 * level));
}

// Maps 0 to 1 onto 3 to 65533 and truncates: 0.5 gives 32765 + 3. Negative heights must be clamped
// by the caller.
uint16_t DisplacementDataCache::encodeHeight(float height)
{
    if (height > 1.0f)
        return 65533;
    return uint16_t(height * 65530.0f + 3.0f);
}

const char* DisplacementDataCache::refusalReason(const DisplacementMaterialData& material)
{
    if (!material.pixels)
        return "it has no pixels";
    if (material.width <= 0 || material.height <= 0)
        return "its image size is not positive";
    // Has to pass before the type is used to look up bytesPerPixel below.
    if (material.type < LDR_RGBA || material.type > HDR_MONO)
        return "its image type is unknown";
    if (material.levelOfDetail < 0 || material.levelOfDetail > largestLevelOfDetail)
        return "its level of detail lies outside 0 to 14";
    const uint64_t needed = uint64_t(material.width) * uint64_t(material.height)
                            * imageTypeInfo(ImageType(material.type)).bytesPerPixel;
    if (material.pixels->size() < needed)
        return "its pixel buffer is smaller than its size and type require";
    return nullptr;
}

void DisplacementDataCache::buildBlock(const DisplacementMaterialData& material, std::vector<uint16_t>& block)
{
    const int32_t level = material.levelOfDetail;
    const int32_t n = 1 << level;
    const ImageTypeInfo& info = imageTypeInfo(ImageType(material.type));
    block.assign(blockLength(level), 0);
    uint16_t* heightsStart = block.data() + pyramidLength(level);
    const unsigned char* bytes = material.pixels->data();
    if (info.isHdr)
        sampleHeights(reinterpret_cast<const float*>(bytes), material.width, material.height, info.channels, n,
                      heightsStart);
    else
        sampleHeights(bytes, material.width, material.height, info.channels, n, heightsStart);

    // Goes from the finest level to level 0, as each level reads the one built just before. For a
    // level of detail of 0 the loop does not run and the block is one height.
    for (int32_t k = level - 1; k >= 0; --k)
    {
        uint16_t* target = block.data() + pyramidLength(k);
        const uint16_t* source = k == level - 1 ? heightsStart : block.data() + pyramidLength(k + 1);
        buildPyramidLevel(target, source, k == level - 1, k);
    }
}

// Compares array addresses, not contents, so equal pixels in two arrays give two entries.
DisplacementDataCache::Entry* DisplacementDataCache::findEntry(const ConstRefArray<unsigned char>* pixels,
                                                               int32_t levelOfDetail) const
{
    for (const auto& entry : entries)
        if (entry->pixels.get() == pixels && entry->levelOfDetail == levelOfDetail)
            return entry.get();
    return nullptr;
}

bool DisplacementDataCache::accepts(const DisplacementMaterialData& material, size_t total) const
{
    const char* reason = refusalReason(material);
    // Offsets into heights are 32-bit.
    if (!reason && total + blockLength(material.levelOfDetail) > UINT32_MAX)
        reason = "the height tables would exceed 2^32 heights";
    if (reason)
        Log::error("Displacement texture left out: %s", reason);
    return reason == nullptr;
}

void DisplacementDataCache::update(const std::vector<DisplacementMaterialData>& materials, uint64_t changeLevel,
                                   const CancelFlag* cancelFlag)
{
    cancel.setCancelFlag(cancelFlag);
    for (auto& entry : entries)
        entry->used = false;
    size_t total = 0;
    for (const DisplacementMaterialData& material : materials)
    {
        if (!material.enabled)
            continue;
        Entry* entry = findEntry(material.pixels.get(), material.levelOfDetail);
        // A repeated key: its block is already in total and counts once.
        if (entry && entry->used)
            continue;
        if (!entry)
        {
            if (!accepts(material, total))
                continue;
            entries.push_back(std::make_unique<Entry>());
            entry = entries.back().get();
            // Holding a reference keeps the array alive, so no other texture can take over the
            // address that findEntry compares.
            entry->pixels = material.pixels;
            entry->levelOfDetail = material.levelOfDetail;
        }
        entry->used = true;
        if (entry->block.empty())
        {
            buildBlock(material, entry->block);
            total += entry->block.size();
            // Remembered across a cancel: the next update must still publish this block.
            heightsStale = true;
            // Leaves before the removal and publish below, so entries this table does not name
            // survive a cancel.
            if (cancel.isCanceled())
                return;
        }
        else
            total += entry->block.size();
    }
    const auto unused = std::remove_if(entries.begin(), entries.end(), [](const auto& entry) { return !entry->used; });
    // Compared before the erase, which invalidates the iterator.
    heightsStale = heightsStale || unused != entries.end();
    entries.erase(unused, entries.end());
    publish(materials, changeLevel, total);
}

void DisplacementDataCache::publish(const std::vector<DisplacementMaterialData>& materials, uint64_t changeLevel,
                                    size_t total)
{
    // If no block came or went, the stored offsets still fit the published heights and only the
    // index is rebuilt.
    const bool heightsChanged = heightsStale;
    heightsStale = false;
    // Built aside, so that copyTo waits only for the exchange.
    RefPtr<RefVector<uint16_t>> newHeights;
    if (heightsChanged)
    {
        newHeights = new RefVector<uint16_t>();
        newHeights->reserve(total);
        for (auto& entry : entries)
        {
            entry->offset = uint32_t(newHeights->size());
            newHeights->insert(newHeights->end(), entry->block.begin(), entry->block.end());
        }
    }
    RefPtr<RefVector<uint32_t>> newIndex(new RefVector<uint32_t>(std::vector<uint32_t>(materials.size(), 0)));
    // Needs the offsets set above. Slots without an entry keep 0, which is also the first block's
    // offset, so 0 alone does not mark them.
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].enabled)
            if (const Entry* entry = findEntry(materials[i].pixels.get(), materials[i].levelOfDetail))
                (*newIndex)[i] = entry->offset;

    std::lock_guard<std::mutex> lock(publishLock);
    // Set before the stamps, because both arrays were given a pointer to this member.
    level = changeLevel;
    if (heightsChanged)
    {
        heights.data = newHeights;
        heights.stamp();
    }
    index.data = newIndex;
    index.stamp();
}

// Looks at the entries, not at the published heights, so after a cancelled update it can return a
// block that is not published yet.
const uint16_t* DisplacementDataCache::find(const DisplacementMaterialData& material) const
{
    const Entry* entry = findEntry(material.pixels.get(), material.levelOfDetail);
    return entry && !entry->block.empty() ? entry->block.data() : nullptr;
}

void DisplacementDataCache::copyTo(DisplacementData& target) const
{
    std::lock_guard<std::mutex> lock(publishLock);
    target.changeLevel = level;
    heights.publishTo(target.heights);
    index.publishTo(target.index);
}

// Locked because publish may be writing the level on the compiling thread.
uint64_t DisplacementDataCache::changeLevel() const
{
    std::lock_guard<std::mutex> lock(publishLock);
    return level;
}
