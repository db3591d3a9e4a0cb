#include "geometry/GeometryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nodes/TrackedArray.h"

namespace geometryDataTest
{
std::vector<uint32_t> wordsOf(const GeometryData& data)
{
    std::vector<uint8_t> bytes(data.size());
    uint8_t* cursor = bytes.data();
    data.write(cursor);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16
                   | uint32_t(bytes[4 * i + 3]) << 24;
    return words;
}
} // namespace geometryDataTest

using namespace geometryDataTest;

TEST(GeometryData, EmptyRecordSerialisesAsZeroCountsAndTheEmptyBox)
{
    const GeometryData empty;
    EXPECT_EQ(empty.size(), 48u);
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, 0x7f7fffff, 0x7f7fffff, 0x7f7fffff,
                                            0xff7fffff, 0xff7fffff, 0xff7fffff};
    EXPECT_EQ(wordsOf(empty), expected);
    EXPECT_EQ(empty.changeLevel, 0u);
    EXPECT_FALSE(empty.primitiveData.ref || empty.uvData.ref || empty.bvhNodes.ref || empty.primitiveRefs.ref
                 || empty.instanceTransforms.ref || empty.materialAreas.ref || empty.meshOffsets.ref);
}

TEST(GeometryData, ReadRestoresTheCountsAndBoundsAndRefusesShortImages)
{
    GeometryData data;
    data.instanceCount = 1;
    data.triangleCount = 2;
    data.displacedTriangleCount = 3;
    data.hairSegmentCount = 4;
    data.materialCount = -5;
    data.fullBuild = 1;
    data.bounds.grow({-1.5f, 2.0f, 3.0f});
    data.bounds.grow({4.0f, -0.0f, 1e30f});
    const std::vector<uint32_t> words = wordsOf(data);
    std::vector<uint8_t> bytes(48);
    std::memcpy(bytes.data(), words.data(), 48);

    GeometryData untouched;
    const uint8_t* cursor = bytes.data();
    EXPECT_FALSE(untouched.read(cursor, 47));
    EXPECT_EQ(cursor, bytes.data());
    EXPECT_EQ(wordsOf(untouched), wordsOf(GeometryData()));

    GeometryData read;
    ASSERT_TRUE(read.read(cursor, 48));
    EXPECT_EQ(cursor, bytes.data() + 48);
    EXPECT_EQ(wordsOf(read), words);
    EXPECT_EQ(read.materialCount, -5);
    EXPECT_EQ(read.bounds.max.z, 1e30f);
}

TEST(GeometryData, RecordTakenBeforeAWriteKeepsItsArrayAndLevel)
{
    uint64_t ownerLevel = 3;
    TrackedArray<Float4> primitives(&ownerLevel);
    primitives.write().push_back({1, 2, 3, 4});
    EXPECT_EQ(primitives.level, 3u);

    GeometryData published;
    primitives.publishTo(published.primitiveData);
    GeometryData copy;
    copy = published;
    const RefVector<Float4>* shared = published.primitiveData.ref.get();
    EXPECT_EQ(copy.primitiveData.ref.get(), shared);

    ownerLevel = 4;
    primitives.write().push_back({5, 6, 7, 8});
    EXPECT_NE(primitives.get(), shared);
    EXPECT_EQ(primitives.level, 4u);
    EXPECT_EQ(primitives.size(), 2u);
    ASSERT_EQ(published.primitiveData.ref->size(), 1u);
    EXPECT_EQ((*published.primitiveData.ref)[0].w, 4.0f);
    EXPECT_EQ(published.primitiveData.level, 3u);

    // Once the records let go, the array is written in place again.
    published = GeometryData();
    copy = GeometryData();
    primitives.publishTo(published.primitiveData);
    published = GeometryData();
    const RefVector<Float4>* own = primitives.get();
    ownerLevel = 5;
    primitives.write().clear();
    EXPECT_EQ(primitives.get(), own);
    EXPECT_EQ(primitives.level, 5u);
}
