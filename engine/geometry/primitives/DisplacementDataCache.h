#pragma once
// Height tables of the displacement textures of a scene: per (texture, level of detail) one
// block of 16-bit heights with a pyramid of minimum and maximum heights over it, kept across
// compiles while texture and detail level stay, and published as two kernel arrays (all blocks
// one after the other, and per material slot the offset of its block).
//
// update and find run on the compiling thread; copyTo may run on another thread at the same
// time. The published state (level, heights, index) changes only under the cache's lock, all
// three together, and copyTo takes that lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry/Cancelable.h"
#include "geometry/DisplacementData.h"
#include "nodes/ConstRefArray.h"
#include "nodes/TrackedArray.h"
#include "shaders/DisplacementMaterialData.h"

class DisplacementDataCache
{
public:
    // 2^14 heights per side already make a block of 358 million heights; higher levels would
    // only exhaust memory.
    static constexpr int32_t largestLevelOfDetail = 14;

    DisplacementDataCache() = default;
    DisplacementDataCache(const DisplacementDataCache&) = delete;
    DisplacementDataCache& operator=(const DisplacementDataCache&) = delete;

    // Builds the blocks the enabled materials need, drops those no material names any more and
    // publishes heights and index at changeLevel. A set cancel byte stops after the block being
    // built; the published state then stays as it was.
    void update(const std::vector<DisplacementMaterialData>& materials, uint64_t changeLevel, const CancelFlag* cancelFlag);
    // The first element of the material's block, or null. Valid until the next update.
    const uint16_t* find(const DisplacementMaterialData& material) const;
    void copyTo(DisplacementData& target) const;

    uint64_t changeLevel() const;
    size_t entryCount() const { return entries.size(); }

    // Elements of a block of level L: the pyramid's (min, max) pairs, then 4^L heights.
    static size_t pyramidLength(int32_t level);
    static size_t blockLength(int32_t level);
    static uint16_t encodeHeight(float height);
    // Why the record cannot give a block (a text for the error line), or null when it can.
    static const char* refusalReason(const DisplacementMaterialData& material);
    // The block of a record that refusalReason accepts.
    static void buildBlock(const DisplacementMaterialData& material, std::vector<uint16_t>& block);

private:
    struct Entry
    {
        RefPtr<ConstRefArray<unsigned char>> pixels;
        int32_t levelOfDetail = 0;
        bool used = false;
        uint32_t offset = 0;
        std::vector<uint16_t> block;
    };

    Entry* findEntry(const ConstRefArray<unsigned char>* pixels, int32_t levelOfDetail) const;
    bool accepts(const DisplacementMaterialData& material, size_t total) const;
    void publish(const std::vector<DisplacementMaterialData>& materials, uint64_t level, size_t total);

    Cancelable cancel;
    // In the order of first use, which is also their order in heights.
    std::vector<std::unique_ptr<Entry>> entries;
    // A block was built or dropped since heights was last published.
    bool heightsStale = false;

    mutable std::mutex publishLock;
    uint64_t level = 0;
    TrackedArray<uint16_t> heights{&level};
    TrackedArray<uint32_t> index{&level};
};
