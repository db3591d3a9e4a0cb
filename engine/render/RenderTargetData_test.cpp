/*
 * Checks the snapshot's byte image, its refusal of short input, the release of shared parts and
 * the merge rules. The helpers build a known record and its expected bytes, so the layout is
 * compared with words written out by hand as well as by reading it back. Reference counts show who
 * still holds a shared part, and the table-driven tests attach the case name to each failure.
 */
#include "render/RenderTargetData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace renderTargetDataTest
{
// A settings record stand-in with both bases, as the render settings records have them.
class Setting : public RefCounter, public Serializable
{
public:
    explicit Setting(int32_t value) : value(value) {}
    uint32_t size() const override { return 4; }
    void write(uint8_t*& cursor) const override { serial::put(cursor, value); }
    bool read(const uint8_t*& cursor, size_t available) override
    {
        if (available < 4)
            return false;
        value = serial::get<int32_t>(cursor);
        return true;
    }
    int32_t value;
};

// Writes the record into a buffer with eight spare bytes, so that a writer going slightly past
// size() shows up as a cursor mismatch instead of running off the buffer.
std::vector<uint8_t> imageOf(const Serializable& record)
{
    std::vector<uint8_t> bytes(record.size() + 8, 0xAB);
    uint8_t* cursor = bytes.data();
    record.write(cursor);
    EXPECT_EQ(cursor - bytes.data(), ptrdiff_t(record.size()));
    bytes.resize(record.size());
    return bytes;
}

// Appends the low byte first: 0x80000001 becomes 01 00 00 80.
void putWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
}

// Sets each image field except partial to a value other than its default. The ids are out of
// numeric order, so the byte comparison also shows that the set keeps insertion order, and the
// last region value uses the top bit to catch a signed conversion.
RenderTargetData sample()
{
    RenderTargetData data;
    data.changeLevel = 77;
    data.restart = true;
    data.asyncTonemapType = 5;
    for (int32_t id : {12, 3, 40})
        data.asyncTonemapPasses.insert(RenderPassId(id));
    data.options.subsampling = 2;
    data.options.clayMode = 1;
    data.options.regionStart[0] = 10;
    data.options.regionStart[1] = 20;
    data.options.regionEnd[0] = 639;
    data.options.regionEnd[1] = 0x80000001u;
    return data;
}
} // namespace renderTargetDataTest

using namespace renderTargetDataTest;

// Pins the layout: 34 fixed bytes, and 46 with three ids.
TEST(RenderTargetData, ImageMatchesTheTableByteForByte)
{
    EXPECT_EQ(RenderTargetData().size(), 34u);
    const RenderTargetData data = sample();
    EXPECT_EQ(data.size(), 46u);

    // The two flag bytes come first: partial is 0 and restart is 1.
    std::vector<uint8_t> expected = {0, 1};
    putWord(expected, 5);
    putWord(expected, 3);
    for (uint32_t id : {12, 3, 40})
        putWord(expected, id);
    // Subsampling, clay mode, then the start and end corners of the region.
    for (uint32_t word : {2u, 1u, 10u, 20u, 639u, 0x80000001u})
        putWord(expected, word);
    EXPECT_EQ(imageOf(data), expected);

    RenderTargetData read;
    const uint8_t* cursor = expected.data();
    ASSERT_TRUE(read.read(cursor, expected.size()));
    EXPECT_EQ(cursor, expected.data() + expected.size());
    EXPECT_EQ(imageOf(read), expected);
    // Levels are not part of the image.
    EXPECT_EQ(read.changeLevel, 0u);
}

// The input holds 7, 9, 7. The second 7 is dropped while the first keeps its place, so two ids
// remain in the order 7, 9.
TEST(RenderTargetData, ReadTakesAnyNonZeroFlagByteAsTrueAndKeepsOnePassOfDuplicates)
{
    std::vector<uint8_t> bytes = {2, 0};
    putWord(bytes, 0);
    putWord(bytes, 3);
    for (uint32_t id : {7, 9, 7})
        putWord(bytes, id);
    // Six words fill the options: two settings and four region values.
    for (int i = 0; i < 6; ++i)
        putWord(bytes, 1);

    // Starting from a filled record shows that read overwrites: the sample has restart set and
    // three other passes, and neither may survive.
    RenderTargetData read = sample();
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(read.read(cursor, bytes.size()));
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    EXPECT_TRUE(read.partial);
    EXPECT_FALSE(read.restart);
    // The read replaces the sample's passes instead of adding to them.
    ASSERT_EQ(read.asyncTonemapPasses.size(), 2u);
    EXPECT_EQ(read.asyncTonemapPasses[0], RenderPassId(7));
    EXPECT_EQ(read.asyncTonemapPasses[1], RenderPassId(9));
    // The input has 46 bytes, but the record now needs 42 because one id was a duplicate.
    EXPECT_EQ(read.size(), uint32_t(bytes.size()) - 4);
    EXPECT_EQ(read.options.regionEnd[1], 1u);
}

// Each case pairs a claimed byte count with a pass count that does not fit it.
TEST(RenderTargetData, ImagesTooShortForTheirPassCountAreRefusedWithoutChange)
{
    const std::vector<uint8_t> image = imageOf(sample());
    struct Case
    {
        const char* what;
        size_t available;
        uint32_t passCount;
    };
    // With 45 bytes there is room for (45 - 34) / 4 = 2 ids, not 3; with 46 there is room for 3,
    // not 4. The count 0x40000000 times 4 wraps to 0 in 32 bits, so a check that multiplied would
    // let it through.
    const Case cases[] = {
        {"cut inside the options", 45, 3},
        {"shorter than the fixed part", 20, 3},
        {"count beyond the bytes", 46, 4},
        {"count that would wrap a 32-bit size", 46, 0x40000000u},
        {"count of all ones", 46, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = image;
        // The count sits at offset 6, behind the two flags and the tonemap type.
        std::memcpy(bytes.data() + 6, &c.passCount, 4);
        RenderTargetData target;
        target.restart = true;
        // One pass here against three in the image, and subsampling 1 against 2, so a partly
        // applied read would be noticed.
        target.asyncTonemapPasses.insert(RenderPassId(1));
        const uint8_t* cursor = bytes.data();
        EXPECT_FALSE(target.read(cursor, c.available)) << c.what;
        EXPECT_EQ(cursor, bytes.data()) << c.what;
        EXPECT_TRUE(target.restart) << c.what;
        EXPECT_EQ(target.asyncTonemapPasses.size(), 1u) << c.what;
        EXPECT_EQ(target.options.subsampling, 1) << c.what;
    }
}

// Follows the owners of two shared objects through a copy and a reset, then compares the reset
// record with a newly constructed one.
TEST(RenderTargetData, ConstructionGivesTheEmptySnapshotAndResetReleasesEverything)
{
    RefPtr<Setting> setting(new Setting(1));
    RefPtr<RefVector<float>> areas(new RefVector<float>());
    RenderTargetData data = sample();
    data.setting(SettingsPart::Kernel) = {setting, 4};
    data.geometry.materialAreas = {areas, 4};
    data.geometry.changeLevel = 4;
    {
        RenderTargetData copy(data);
        EXPECT_EQ(copy.setting(SettingsPart::Kernel).ref.get(), setting.get());
        // Three owners: the local pointer, data and the copy.
        EXPECT_EQ(setting->referenceCount(), 3);
        EXPECT_EQ(areas->referenceCount(), 3);
        EXPECT_EQ(copy.asyncTonemapPasses.size(), 3u);
    }
    data.reset();
    // The copy is gone at the end of its block and reset has dropped the reference in data, which
    // leaves the local pointer alone.
    EXPECT_EQ(setting->referenceCount(), 1);
    EXPECT_EQ(areas->referenceCount(), 1);

    const RenderTargetData empty;
    // The cast gives both list entries the same pointer type, which the loop needs to deduce its
    // list.
    for (const RenderTargetData* record : {static_cast<const RenderTargetData*>(&data), &empty})
    {
        EXPECT_EQ(record->changeLevel, 0u);
        EXPECT_FALSE(record->partial || record->restart);
        EXPECT_EQ(record->asyncTonemapType, 0);
        EXPECT_TRUE(record->asyncTonemapPasses.empty());
        EXPECT_EQ(record->options.subsampling, 1);
        for (const auto& part : record->settings)
            EXPECT_TRUE(!part.ref && part.level == 0);
        EXPECT_TRUE(record->shaderData.isEmpty());
        EXPECT_EQ(record->geometry.changeLevel, 0u);
        EXPECT_FALSE(record->geometry.materialAreas.ref);
        EXPECT_EQ(record->emitters.changeLevel, 0u);
        EXPECT_EQ(record->displacement.changeLevel, 0u);
    }
    // An empty slot yields a null pointer, which callers can test instead of checking the level.
    EXPECT_EQ(empty.setting(SettingsPart::Kernel).as<Setting>(), nullptr);
}

// Covers the merge of the flags, level and options; the stamped parts have a test of their own.
TEST(RenderTargetData, AssignFromMergesFlagsAndTakesOnlyNewerParts)
{
    struct Snapshot
    {
        uint64_t level;
        bool partial;
        bool restart;
        int32_t subsampling;
    };
    struct Case
    {
        const char* what;
        Snapshot pending, newer;
        uint64_t level;
        bool partial, restart;
        int32_t subsampling;
    };
    // Each row gives the pending snapshot, the newer one, then the expected level, flags and
    // subsampling. In the fourth row the level rises from 5 to 6, yet subsampling stays 1 because
    // the incoming snapshot is partial.
    const Case cases[] = {
        {"newer full snapshot", {5, false, false, 1}, {6, false, false, 4}, 6, false, false, 4},
        {"equal level takes the options", {5, false, false, 1}, {5, false, false, 4}, 5, false, false, 4},
        {"older snapshot keeps options and level but restarts", {9, false, false, 1}, {6, false, true, 4}, 9, false,
         true, 1},
        {"partial into full stays full, options kept", {5, false, true, 1}, {6, true, false, 4}, 6, false, true, 1},
        {"two partial snapshots stay partial", {5, true, false, 1}, {6, true, false, 4}, 6, true, false, 1},
        {"full into partial becomes full", {5, true, false, 1}, {6, false, false, 2}, 6, false, false, 2},
    };
    for (const Case& c : cases)
    {
        RenderTargetData pending, newer;
        // Applies the same field assignments to both records, each from its own column of the
        // case.
        for (auto pair : {std::make_pair(&pending, c.pending), std::make_pair(&newer, c.newer)})
        {
            pair.first->changeLevel = pair.second.level;
            pair.first->partial = pair.second.partial;
            pair.first->restart = pair.second.restart;
            pair.first->options.subsampling = pair.second.subsampling;
        }
        // Expected in every case, even where the incoming snapshot has the lower level, since the
        // tonemap fields are taken without comparing levels.
        newer.asyncTonemapType = 3;
        newer.asyncTonemapPasses.insert(RenderPassId(8));
        pending.assignFrom(newer);
        EXPECT_EQ(pending.changeLevel, c.level) << c.what;
        EXPECT_EQ(pending.partial, c.partial) << c.what;
        EXPECT_EQ(pending.restart, c.restart) << c.what;
        EXPECT_EQ(pending.options.subsampling, c.subsampling) << c.what;
        EXPECT_EQ(pending.asyncTonemapType, 3) << c.what;
        EXPECT_TRUE(pending.asyncTonemapPasses.contains(RenderPassId(8))) << c.what;
    }
}

// Gives the parts different level relations in a single merge, so a shared comparison for the
// whole snapshot would fail.
TEST(RenderTargetData, AssignFromTakesEachLevelledPartOnlyWhenItsLevelIsGreater)
{
    RefPtr<Setting> old1(new Setting(1)), new1(new Setting(2)), old2(new Setting(3)), new2(new Setting(4));
    RefPtr<RefVector<ShaderNode>> oldNodes(new RefVector<ShaderNode>()), newNodes(new RefVector<ShaderNode>());
    RenderTargetData pending, newer;
    pending.setting(SettingsPart::Camera) = {old1, 3};
    newer.setting(SettingsPart::Camera) = {new1, 4};
    // Equal levels keep the pending object even though the objects differ.
    pending.setting(SettingsPart::Imager) = {old2, 4};
    newer.setting(SettingsPart::Imager) = {new2, 4};
    // The shader arrays move together under the level of the shader data as a whole: 3 > 2
    // replaces them.
    pending.shaderData.shaderNodes = {oldNodes, 2};
    pending.shaderData.changeLevel = 2;
    newer.shaderData.shaderNodes = {newNodes, 3};
    newer.shaderData.changeLevel = 3;
    // The incoming geometry is older, 6 against 7, so the pending count of 70 must remain although
    // other parts are replaced.
    pending.geometry.changeLevel = 7;
    pending.geometry.triangleCount = 70;
    newer.geometry.changeLevel = 6;
    newer.geometry.triangleCount = 60;
    pending.emitters.changeLevel = 1;
    newer.emitters.changeLevel = 2;
    newer.emitters.emitterCount = 5;
    newer.displacement.changeLevel = 0;

    pending.assignFrom(newer);
    EXPECT_EQ(pending.setting(SettingsPart::Camera).as<Setting>(), new1.get());
    EXPECT_EQ(pending.setting(SettingsPart::Camera).level, 4u);
    EXPECT_EQ(pending.setting(SettingsPart::Imager).as<Setting>(), old2.get());
    EXPECT_EQ(pending.shaderData.shaderNodes.ref.get(), newNodes.get());
    EXPECT_EQ(pending.shaderData.changeLevel, 3u);
    // The merge has released the replaced node array, leaving the local pointer as its one owner.
    EXPECT_EQ(oldNodes->referenceCount(), 1);
    EXPECT_EQ(pending.geometry.triangleCount, 70u);
    EXPECT_EQ(pending.emitters.emitterCount, 5);
    EXPECT_EQ(pending.emitters.changeLevel, 2u);
}
