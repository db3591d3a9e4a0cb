/*
 * Merges snapshots and converts their flags, tonemap passes and options to and from bytes. The
 * merge compares each stamped part by its own level, so parts of one result can come from
 * different snapshots. The byte image leaves out the levels and the shared parts, and write and
 * read must keep the same field order.
 */
#include "render/RenderTargetData.h"

#include <algorithm>

// An older snapshot can still add a restart and replace the tonemap choice, but not the options.
void RenderTargetData::assignFrom(const RenderTargetData& newer)
{
    // A partial snapshot never had its options filled in, so taking them would overwrite real
    // values with defaults.
    if (!newer.partial && newer.changeLevel >= changeLevel)
        options = newer.options;
    changeLevel = std::max(changeLevel, newer.changeLevel);
    // One full snapshot makes the result full, while a restart asked for by either side is kept.
    partial = partial && newer.partial;
    restart = restart || newer.restart;
    asyncTonemapType = newer.asyncTonemapType;
    asyncTonemapPasses = newer.asyncTonemapPasses;
    // Empty slots have level 0 and so never displace a record.
    for (size_t i = 0; i < settingsPartCount; ++i)
        if (newer.settings[i].level > settings[i].level)
            settings[i] = newer.settings[i];
    if (newer.shaderData.changeLevel > shaderData.changeLevel)
        shaderData = newer.shaderData;
    if (newer.geometry.changeLevel > geometry.changeLevel)
        geometry = newer.geometry;
    if (newer.emitters.changeLevel > emitters.changeLevel)
        emitters = newer.emitters;
    if (newer.displacement.changeLevel > displacement.changeLevel)
        displacement = newer.displacement;
}

// Three passes give 34 + 4 * 3 = 46 bytes.
uint32_t RenderTargetData::size() const
{
    return fixedSize + 4 * uint32_t(asyncTonemapPasses.size());
}

void RenderTargetData::write(uint8_t*& cursor) const
{
    serial::put(cursor, uint8_t(partial ? 1 : 0));
    serial::put(cursor, uint8_t(restart ? 1 : 0));
    serial::put(cursor, asyncTonemapType);
    serial::put(cursor, uint32_t(asyncTonemapPasses.size()));
    for (RenderPassId id : asyncTonemapPasses)
        serial::put(cursor, int32_t(id));
    serial::put(cursor, options.subsampling);
    serial::put(cursor, options.clayMode);
    for (uint32_t value : {options.regionStart[0], options.regionStart[1], options.regionEnd[0], options.regionEnd[1]})
        serial::put(cursor, value);
}

// Both checks run before the first member is changed, which is what leaves the record intact on
// refusal.
bool RenderTargetData::read(const uint8_t*& cursor, size_t available)
{
    if (available < fixedSize)
        return false;
    // Looks ahead past two flag bytes and the four-byte tonemap type to the pass count.
    const uint8_t* in = cursor + 6;
    const uint32_t passCount = serial::get<uint32_t>(in);
    // The pass count comes from the bytes themselves: only as many ids as the bytes can hold.
    if (passCount > (available - fixedSize) / 4)
        return false;

    in = cursor;
    partial = serial::get<uint8_t>(in) != 0;
    restart = serial::get<uint8_t>(in) != 0;
    asyncTonemapType = serial::get<int32_t>(in);
    in += 4;
    // The image is the whole set: a record read twice does not collect the ids of both.
    asyncTonemapPasses = RenderPassIdSet();
    // Repeated ids collapse in the set, so size() may afterwards be smaller than the bytes read.
    for (uint32_t i = 0; i < passCount; ++i)
        asyncTonemapPasses.insert(RenderPassId(serial::get<int32_t>(in)));
    options.subsampling = serial::get<int32_t>(in);
    options.clayMode = serial::get<int32_t>(in);
    for (uint32_t* value : {&options.regionStart[0], &options.regionStart[1], &options.regionEnd[0], &options.regionEnd[1]})
        *value = serial::get<uint32_t>(in);
    cursor = in;
    return true;
}
