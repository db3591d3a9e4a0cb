#include "render/ImagerSettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/NodeTypes.h"
#include "render/PostProcSettings.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

using ImagerSettingsTest = SettingsTest;

TEST(WhiteBalance, MultipliersInvertTheColourAtUnitLuminance)
{
    struct Case
    {
        Zizuza::Vec3<float> colour;
        float inverse[3];
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}},
        {{0, 1, 1}, {100, 1, 1}},
        {{0.005f, 0.5f, 2.0f}, {100, 2, 0.5f}},
        {{NAN, 1, 1}, {100, 1, 1}},
    };
    for (const Case& c : cases)
    {
        float m[3];
        whiteBalanceMultipliers(c.colour, m);
        const float v = 1.0f / ((0.3086f * c.inverse[0] + 0.6094f * c.inverse[1]) + 0.082f * c.inverse[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(m[i], c.inverse[i] * v) << i;
        EXPECT_NEAR(0.3086f * m[0] + 0.6094f * m[1] + 0.082f * m[2], 1.0f, 1e-6f);
    }
}

TEST_F(ImagerSettingsTest, HighlightCompression)
{
    struct Case
    {
        float pin, expected;
    };
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 10.0f}, {0.5f, 1.0f / 0.55f}};
    Node* imager = create(NT_IMAGER_CAMERA);
    ImagerSettings settings;
    settings.setItem(imager);
    uint64_t level = 1;
    for (const Case& c : cases)
    {
        imager->pin(P_HIGHLIGHT_COMPRESSION).writeFloat(c.pin, editMode);
        settings.setItem(imager);
        settings.update(level++);
        EXPECT_FLOAT_EQ(published(settings).record->highlightCompression, c.expected) << c.pin;
    }
}

TEST_F(ImagerSettingsTest, ReadsTheImagerNode)
{
    Node* imager = create(NT_IMAGER_CAMERA);
    imager->pin(P_EXPOSURE).writeFloat(2.0f, editMode);
    imager->pin(P_GAMMA).writeFloat(2.2f, editMode);
    imager->pin(P_RESPONSE).writeInt(99, editMode);
    imager->pin(P_WHITE_BALANCE).writeFloat3({0, 1, 1}, editMode);
    ImagerSettings settings;
    settings.setItem(imager);
    settings.update(4);
    const auto p = published(settings);
    EXPECT_EQ(p.stamp, 4u);
    EXPECT_EQ(p.record->nodeType, NT_IMAGER_CAMERA);
    EXPECT_EQ(p.record->exposure, 2.0f);
    EXPECT_EQ(p.record->gamma, 2.2f);
    EXPECT_EQ(p.record->response, 99);
    EXPECT_FLOAT_EQ(p.record->whiteBalance[0] / p.record->whiteBalance[1], 100.0f);
}

TEST_F(ImagerSettingsTest, RandomValueChangesOnlyOnRenewal)
{
    Node* imager = create(NT_IMAGER_CAMERA);
    ImagerSettings settings;
    const int32_t first = published(settings).record->randomValue;
    settings.setItem(imager);
    settings.update(1);
    EXPECT_EQ(published(settings).record->randomValue, first);

    settings.renewRandomValue(2);
    const auto renewed = published(settings);
    EXPECT_EQ(renewed.stamp, 2u);
    EXPECT_NE(renewed.record->randomValue, first);

    imager->pin(P_EXPOSURE).writeFloat(3.0f, editMode);
    settings.update(3);
    EXPECT_EQ(published(settings).record->randomValue, renewed.record->randomValue);
    settings.renewRandomValue(4);
    EXPECT_NE(published(settings).record->randomValue, renewed.record->randomValue);

    // Without node the record holds the imager defaults with the current random value.
    const int32_t current = published(settings).record->randomValue;
    settings.setItem(nullptr);
    settings.update(5);
    const auto defaults = published(settings);
    EXPECT_EQ(defaults.record->randomValue, current);
    EXPECT_EQ(defaults.record->nodeType, NT_IMAGER_CAMERA);
    EXPECT_EQ(defaults.record->exposure, settings.defaultRecord().exposure);
}

TEST_F(ImagerSettingsTest, WrongNodeTypesGiveTheDefaults)
{
    NodesTestLog log;
    Node* layer = create(NT_RENDER_LAYER);
    ImagerSettings imager;
    PostProcSettings post;
    imager.setItem(layer);
    post.setItem(layer);
    imager.update(1);
    post.update(1);
    EXPECT_TRUE(NodesTestLog::contains("Invalid imager node type: 90"));
    EXPECT_TRUE(NodesTestLog::contains("Invalid post-processing node type: 90"));
    EXPECT_EQ(published(imager).record->nodeType, NT_IMAGER_CAMERA);
    EXPECT_EQ(published(post).record->nodeType, 0);
    EXPECT_EQ(published(post).record->enabled, 0);
}

TEST_F(ImagerSettingsTest, PostProcessing)
{
    PostProcSettings post;
    post.update(1);
    EXPECT_EQ(published(post).record->nodeType, 0) << "no post-processing node: all zero";
    Node* node = create(NT_POSTPROCESSING);
    node->pin(P_ON_OFF).writeBool(true, editMode);
    node->pin(P_GLARE_RAY_AMOUNT).writeInt(5, editMode);
    post.setItem(node);
    post.update(2);
    const auto p = published(post);
    EXPECT_EQ(p.record->nodeType, NT_POSTPROCESSING);
    EXPECT_EQ(p.record->enabled, 1);
    EXPECT_EQ(p.record->glareRayAmount, 5);
    EXPECT_EQ(p.stamp, 2u);
    PostProcSettingsData copy;
    copy.setPayload(p.record->payload());
    copy.resetPayload();
    EXPECT_TRUE(copy.samePayload(PostProcSettingsFields()));
}

} // namespace settingsTest
