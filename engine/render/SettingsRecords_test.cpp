#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/CameraSettingsData.h"
#include "render/EnvironmentSettingsData.h"
#include "render/ImagerSettingsData.h"
#include "render/KernelSettingsData.h"
#include "render/PostProcSettingsData.h"
#include "render/RenderLayerSettings.h"
#include "render/RenderPassSettingsData.h"
#include "render/ResolutionSettings.h"

namespace settingsRecordsTest
{

// Fills every payload byte with a pattern, so that a byte read back from the wrong place shows.
template <typename Record>
void fillPattern(Record& record, uint8_t seed)
{
    auto* bytes = reinterpret_cast<uint8_t*>(static_cast<typename Record::Payload*>(&record));
    for (size_t i = 0; i < sizeof(typename Record::Payload); ++i)
        bytes[i] = uint8_t(seed + i * 7);
}

template <typename Record>
void expectRoundTrip(size_t expectedSize, const char* name)
{
    SCOPED_TRACE(name);
    Record original;
    fillPattern(original, 11);
    const Serializable& serialisable = original;
    EXPECT_EQ(serialisable.size(), expectedSize);
    std::vector<uint8_t> bytes(expectedSize + 4, 0xEE);
    uint8_t* writeCursor = bytes.data();
    serialisable.write(writeCursor);
    EXPECT_EQ(size_t(writeCursor - bytes.data()), expectedSize);
    EXPECT_EQ(bytes[expectedSize], 0xEE) << "nothing written past the record";

    Record copy;
    Serializable& target = copy;
    const uint8_t* readCursor = bytes.data();
    EXPECT_FALSE(target.read(readCursor, expectedSize - 1));
    EXPECT_EQ(readCursor, bytes.data());
    ASSERT_TRUE(target.read(readCursor, expectedSize));
    EXPECT_EQ(size_t(readCursor - bytes.data()), expectedSize);
    EXPECT_TRUE(copy.samePayload(original.payload()));
}

TEST(SettingsRecords, SerialiseToTheirSizeAndReadBackEqual)
{
    expectRoundTrip<CameraSettingsData>(192, "camera");
    expectRoundTrip<EnvironmentSettingsData>(80, "environment");
    expectRoundTrip<KernelSettingsData>(72, "kernel");
    expectRoundTrip<ResolutionSettingsData>(8, "resolution");
    expectRoundTrip<ImagerSettingsData>(64, "imager");
    expectRoundTrip<PostProcSettingsData>(36, "post-processing");
    expectRoundTrip<RenderPassNoWipeData>(48, "render passes, no wipe");
    expectRoundTrip<RenderLayerSettingsData>(12, "render layer");
}

TEST(SettingsRecords, FieldsLieAtTheirSerialisedOffsets)
{
    EnvironmentSettingsData environment;
    environment.shaderIndex = -2;
    environment.samplingChangeLevel = 0x0102030405060708ull;
    std::vector<uint8_t> bytes(80);
    uint8_t* cursor = bytes.data();
    environment.write(cursor);
    EXPECT_EQ(bytes[56], 1) << "black";
    EXPECT_EQ(bytes[57], 0) << "padding";
    EXPECT_EQ(bytes[58], 0xFE);
    EXPECT_EQ(bytes[59], 0xFF);
    EXPECT_EQ(bytes[72], 0x08);
    EXPECT_EQ(bytes[79], 0x01);
    float sunSize;
    std::memcpy(&sunSize, bytes.data() + 52, 4);
    EXPECT_EQ(sunSize, 1.0f);

    ImagerSettingsData imager;
    EXPECT_EQ(imager.response, 400) << "the built-in response is off";
}

TEST(SettingsRecords, WipeRecordVariableForm)
{
    RenderPassWipeData original;
    original.motionBlur = 0;
    original.passes.insert(RenderPassId(7));
    original.passes.insert(RenderPassId(2));
    ASSERT_EQ(original.size(), 13u);
    std::vector<uint8_t> bytes(13);
    uint8_t* cursor = bytes.data();
    original.write(cursor);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[5], 7) << "the set's order";
    EXPECT_EQ(bytes[9], 2);

    RenderPassWipeData copy;
    copy.passes.insert(RenderPassId(20));
    const uint8_t* readCursor = bytes.data();
    ASSERT_TRUE(copy.read(readCursor, bytes.size()));
    EXPECT_EQ(readCursor, bytes.data() + 13);
    EXPECT_TRUE(copy.equals(original));
    EXPECT_EQ(copy.passes[0], RenderPassId(7));
}

// A count that claims more ids than the bytes hold reads nothing.
TEST(SettingsRecords, WipeRecordCountIsCheckedAgainstTheBytesLeft)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool readable;
    };
    const Case cases[] = {
        {{1, 2, 0, 0, 0, 5, 0, 0, 0}, false},
        {{1, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {{1, 0, 0}, false},
        {{1, 1, 0, 0, 0, 5, 0, 0, 0}, true},
        {{0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        RenderPassWipeData record;
        record.passes.insert(RenderPassId(9));
        const uint8_t* cursor = c.bytes.data();
        EXPECT_EQ(record.read(cursor, c.bytes.size()), c.readable);
        if (!c.readable)
        {
            EXPECT_EQ(cursor, c.bytes.data());
            EXPECT_TRUE(record.passes.contains(RenderPassId(9))) << "left as it was";
        }
        else
            EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size());
    }
}

} // namespace settingsRecordsTest
