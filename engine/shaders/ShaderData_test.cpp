#include "shaders/ShaderData.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shaders/MaterialRecord.h"
#include "shaders/ShaderArrays.h"
#include "shaders/ShaderAppend.h"

TEST(ShaderData, IsAllZeroWhenMadeAndAfterClear)
{
    ShaderData fresh;
    EXPECT_TRUE(fresh.isEmpty());
    int arrays = 0;
    fresh.forEachArray([&arrays](const auto&) { ++arrays; });
    EXPECT_EQ(arrays, 11);

    uint64_t level = 6;
    ShaderArrays arrays11(&level);
    arrays11.shaderNodes.write().emplace_back();
    arrays11.floatData.write().push_back(1.0f);
    arrays11.images.write().emplace_back();
    ShaderData filled;
    arrays11.publishTo(filled);
    EXPECT_FALSE(filled.isEmpty());
    EXPECT_EQ(filled.changeLevel, 6u);
    EXPECT_EQ(arrays11.floatData.data->referenceCount(), 2);

    filled.clear();
    EXPECT_TRUE(filled.isEmpty());
    EXPECT_EQ(arrays11.floatData.data->referenceCount(), 1);
    EXPECT_EQ(arrays11.images.data->referenceCount(), 1);
}

TEST(ShaderData, RecordFilledBeforeAWriteKeepsItsContentsAndLevels)
{
    uint64_t level = 1;
    ShaderArrays arrays(&level);
    AppendLimitLog limit;
    appendEntry(arrays.shaderNodes, limit);
    appendFloat(arrays.floatData, 0.5f, limit);
    arrays.materialIndices.write().push_back(0);

    ShaderData snapshot;
    arrays.publishTo(snapshot);
    ShaderData copy;
    copy = snapshot;

    level = 2;
    const uint16_t entry = appendEntry(arrays.shaderNodes, limit);
    arrays.shaderNodes.write()[entry].word[0] = 401;
    arrays.floatData.write()[0] = 9.0f;

    for (const ShaderData* record : {&snapshot, &copy})
    {
        EXPECT_EQ(record->changeLevel, 1u);
        ASSERT_EQ(record->shaderNodes.ref->size(), 1u);
        EXPECT_TRUE((*record->shaderNodes.ref)[0].isBlank());
        EXPECT_EQ(record->shaderNodes.level, 1u);
        EXPECT_EQ((*record->floatData.ref)[0], 0.5f);
        EXPECT_EQ(record->floatData.level, 1u);
    }
    EXPECT_EQ(arrays.shaderNodes.level, 2u);
    EXPECT_EQ(arrays.floatData.level, 2u);
    // Untouched arrays stay shared at their old level: a render thread skips them.
    EXPECT_EQ(arrays.materialIndices.get(), snapshot.materialIndices.ref.get());
    EXPECT_EQ(arrays.materialIndices.level, 1u);

    ShaderData next;
    arrays.publishTo(next);
    EXPECT_EQ((*next.shaderNodes.ref)[1].word[0], 401);
    EXPECT_EQ(next.changeLevel, 2u);
}

TEST(ShaderData, ProgramEntriesAndPerMaterialRecordsStartAsTheDefaults)
{
    const ShaderNode entry;
    EXPECT_TRUE(entry.isBlank());
    uint16_t words[8];
    std::memcpy(words, &entry, sizeof words);
    for (uint16_t word : words)
        EXPECT_EQ(word, 0xFFFE);

    const EmitterMaterialData emitter;
    const uint8_t zeros[16] = {};
    EXPECT_EQ(std::memcmp(&emitter, zeros, 16), 0);

    const MaterialRecord record;
    EXPECT_EQ(record.emitter, emitter);
    EXPECT_FALSE(record.displacement.enabled);
    EXPECT_EQ(record.displacement.uvTransform[0], 1.0f);
    EXPECT_EQ(record.displacement.uvTransform[4], 1.0f);
    EXPECT_FALSE(record.roundedEdges);
    EXPECT_TRUE(record.slots.empty());
}
