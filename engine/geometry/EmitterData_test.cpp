#include "geometry/EmitterData.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EmitterData, SerialisesItsTwoCounts)
{
    EmitterData data;
    data.emitterCount = 0x01020304;
    data.emitterMeshCount = -1;
    std::vector<uint8_t> bytes(data.size());
    uint8_t* cursor = bytes.data();
    data.write(cursor);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1, 0xff, 0xff, 0xff, 0xff}));

    EmitterData read;
    const uint8_t* in = bytes.data();
    EXPECT_FALSE(read.read(in, 7));
    EXPECT_EQ(in, bytes.data());
    ASSERT_TRUE(read.read(in, 8));
    EXPECT_EQ(read.emitterCount, 0x01020304);
    EXPECT_EQ(read.emitterMeshCount, -1);
}

TEST(EmitterData, ResetAfterCopyToLeavesThePublishedArraysAlone)
{
    TrackedEmitterData builder;
    builder.reset(4);
    builder.emitterCount = 2;
    builder.emitterMeshCount = 1;
    builder.cdf.write().assign({0.25f, 1.0f});
    builder.emitters.write().push_back({1, 2});
    builder.materialWeights.write().push_back({3, 4});

    EmitterData published;
    builder.copyTo(published);
    EXPECT_EQ(published.changeLevel, 4u);
    EXPECT_EQ(published.emitterCount, 2);
    EXPECT_EQ(published.emitterMeshCount, 1);
    EXPECT_EQ(published.cdf.level, 4u);
    const RefVector<float>* publishedCdf = published.cdf.ref.get();
    EXPECT_EQ(publishedCdf, builder.cdf.get());

    builder.reset(9);
    EXPECT_EQ(builder.emitterCount, 0);
    EXPECT_NE(builder.cdf.get(), publishedCdf);
    EXPECT_NE(builder.emitters.get(), published.emitters.ref.get());
    EXPECT_NE(builder.materialWeights.get(), published.materialWeights.ref.get());
    for (size_t size : {builder.cdf.size(), builder.emitters.size(), builder.materialWeights.size()})
        EXPECT_EQ(size, 0u);
    EXPECT_EQ(builder.cdf.level, 9u);
    EXPECT_EQ(builder.materialWeights.level, 9u);
    EXPECT_EQ(*published.cdf.ref, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(published.cdf.level, 4u);
    EXPECT_EQ(published.emitters.ref->size(), 1u);
    EXPECT_EQ(published.emitters.ref->referenceCount(), 1);

    // Without a copy in between, the arrays are emptied in place and keep their room.
    builder.cdf.write().assign(100, 1.0f);
    const RefVector<float>* own = builder.cdf.get();
    builder.reset(10);
    EXPECT_EQ(builder.cdf.get(), own);
    EXPECT_TRUE(own->empty());
    EXPECT_GE(own->capacity(), 100u);
    EXPECT_EQ(builder.cdf.level, 10u);
}
