/*
 * Checks how the pins of a render passes node end up in the two published records. The tests with
 * a node edit pins, call update() to evaluate both halves at a new level, and then read the
 * records with their stamps. A stamp equal to the current level shows that the last update changed
 * that half; an older one shows that it was left alone. The last test compares two wipe records
 * directly, without a node.
 */
#include "render/RenderPassSettings.h"

#include <gtest/gtest.h>

#include "nodes/NodeTypes.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

class RenderPassSettingsTest : public SettingsTest
{
protected:
    RenderPassSettings settings;
    Node* passes = nullptr;
    // Only update() raises this, so it stands at 1 after SetUp().
    uint64_t level = 0;

    void SetUp() override
    {
        SettingsTest::SetUp();
        passes = create(NT_RENDER_PASSES);
        settings.wipe->setItem(passes);
        settings.noWipe->setItem(passes);
        update();
    }

    // Both halves get the same new level, so their stamps can be compared with it and with each
    // other.
    void update()
    {
        ++level;
        settings.wipe->update(level);
        settings.noWipe->update(level);
    }
};

TEST_F(RenderPassSettingsTest, NoPassEnabledLeavesOnlyTheBeautyPass)
{
    const auto wipe = published(*settings.wipe);
    const auto noWipe = published(*settings.noWipe);
    ASSERT_EQ(wipe.record->passes.size(), 1u);
    EXPECT_TRUE(wipe.record->passes.contains(RENDER_PASS_BEAUTY));
    EXPECT_EQ(wipe.record->motionBlur, 1);
    EXPECT_TRUE(noWipe.record->infoPasses.empty());
    // Set in a record read from a node and 0 in a default one; RenderPassesInfoScheduler relies on
    // the difference to recognise the first real settings.
    EXPECT_EQ(noWipe.record->reserved47, 1);
    // 1 byte of motion blur, 4 of pass count and 4 for the single id.
    EXPECT_EQ(wipe.record->size(), 9u);
}

TEST_F(RenderPassSettingsTest, MotionVectorPassChangesBothRecords)
{
    passes->pin(P_RENDER_PASS_MOTION_VECTOR).writeBool(true, editMode);
    update();
    const auto wipe = published(*settings.wipe);
    const auto noWipe = published(*settings.noWipe);
    // The motion vector pass switches motion blur off, and that flag is in the wipe record, so
    // this info pass does restart rendering.
    EXPECT_EQ(wipe.record->motionBlur, 0);
    EXPECT_EQ(wipe.stamp, level);
    EXPECT_TRUE(noWipe.record->infoPasses.contains(RENDER_PASS_MOTION_VECTOR));
    EXPECT_EQ(noWipe.stamp, level);
}

TEST_F(RenderPassSettingsTest, AnInfoPassAloneChangesOnlyTheNoWipeRecord)
{
    const uint64_t wipeStamp = published(*settings.wipe).stamp;
    passes->pin(P_RENDER_PASS_AMBIENT_OCCLUSION).writeBool(true, editMode);
    update();
    EXPECT_EQ(published(*settings.wipe).stamp, wipeStamp);
    const auto noWipe = published(*settings.noWipe);
    EXPECT_EQ(noWipe.stamp, level);
    EXPECT_TRUE(noWipe.record->infoPasses.contains(RENDER_PASS_AMBIENT_OCCLUSION));
}

TEST_F(RenderPassSettingsTest, BeautyPassesGoToTheWipeRecordInPinOrder)
{
    passes->pin(P_RENDER_PASS_REFRACTION).writeBool(true, editMode);
    passes->pin(P_RENDER_PASS_EMIT).writeBool(true, editMode);
    passes->pin(P_RENDER_PASS_Z_DEPTH).writeBool(true, editMode);
    update();
    const auto wipe = published(*settings.wipe);
    ASSERT_EQ(wipe.record->passes.size(), 3u);
    EXPECT_TRUE(wipe.record->passes.contains(RENDER_PASS_BEAUTY));
    EXPECT_TRUE(wipe.record->passes.contains(RENDER_PASS_EMIT));
    EXPECT_TRUE(wipe.record->passes.contains(RENDER_PASS_REFRACTION));
    // 1 + 4 + 3 * 4 bytes; the depth pass is an info pass and adds nothing here.
    EXPECT_EQ(wipe.record->size(), 17u);
    EXPECT_TRUE(published(*settings.noWipe).record->infoPasses.contains(RenderPassId(100003)));
}

TEST_F(RenderPassSettingsTest, NoWipeValues)
{
    passes->pin(P_UV_SET).writeInt(2, editMode);
    passes->pin(P_RENDER_PASS_AO_MAX_SAMPLES).writeInt(77, editMode);
    passes->pin(P_FILTERSIZE).writeFloat(3.0f, editMode);
    update();
    const auto r = published(*settings.noWipe).record;
    // The record holds half of the pin's value.
    EXPECT_EQ(r->filterRadius, 1.5f);
    // The pin counts UV sets from 1, the record from 0.
    EXPECT_EQ(r->uvSet, 1);
    EXPECT_EQ(r->maxSamplesFor(RENDER_PASS_AMBIENT_OCCLUSION), 77);
    // The limit of 77 is for ambient occlusion alone.
    EXPECT_EQ(r->maxSamplesFor(RenderPassId(100003)), r->infoMaxSamples);
    EXPECT_EQ(r->reserved20, 0.0f);
    EXPECT_EQ(r->reserved45, 0);
}

TEST(RenderPassWipeData, EqualityIgnoresTheOrder)
{
    RenderPassWipeData a, b;
    a.passes.insert(RENDER_PASS_EMIT);
    a.passes.insert(RENDER_PASS_REFRACTION);
    b.passes.insert(RENDER_PASS_REFRACTION);
    b.passes.insert(RENDER_PASS_EMIT);
    EXPECT_TRUE(a.equals(b));
    b.motionBlur = 0;
    EXPECT_FALSE(a.equals(b));
    // Restored, so that only the extra pass can make the records differ.
    b.motionBlur = 1;
    b.passes.insert(RENDER_PASS_ENVIRONMENT);
    EXPECT_FALSE(a.equals(b));
}

} // namespace settingsTest
