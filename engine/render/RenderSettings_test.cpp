#include "render/RenderSettings.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "render/RenderTargetData.h"
#include "render/CameraSettings.h"
#include "render/EnvironmentSettings.h"
#include "render/ImagerSettings.h"
#include "render/KernelSettings.h"
#include "render/PostProcSettings.h"
#include "render/RenderPassSettings.h"
#include "render/RenderLayerSettings.h"
#include "render/ResolutionSettings.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

using RenderSettingsFramework = SettingsTest;

TEST_F(RenderSettingsFramework, ConstructedObjectHoldsItsDefaultsUnstamped)
{
    RenderLayerSettings layer;
    const auto p = published(layer);
    ASSERT_TRUE(p.record);
    EXPECT_EQ(p.stamp, 0u);
    EXPECT_TRUE(p.record->samePayload(layer.defaultRecord().payload()));
    EXPECT_EQ(p.record->layerId, 1) << "the render layer node's default layer";
    EXPECT_FALSE(layer.isChanged());
    EXPECT_FALSE(changes().isObserving(&layer)) << "nothing of the temporary default node is watched";
}

TEST_F(RenderSettingsFramework, UpdateRunsOnlyAfterAChange)
{
    Node* layerNode = create(NT_RENDER_LAYER);
    RenderLayerSettings layer;
    layer.update(5);
    EXPECT_EQ(published(layer).stamp, 0u) << "never marked changed: nothing happens";
    layer.setItem(layerNode);
    layer.update(6);
    EXPECT_EQ(published(layer).stamp, 6u);
    EXPECT_EQ(layer.followedNode(), layerNode);
    layer.update(7);
    EXPECT_EQ(published(layer).stamp, 6u);
    layer.setItem(layerNode);
    EXPECT_FALSE(layer.isChanged()) << "the same item again changes nothing";
}

// A compared record re-read with the values it holds keeps its stamp; a direct record counts
// every read as a change.
TEST_F(RenderSettingsFramework, ComparedRecordsKeepTheirStampDirectRecordsTakeTheLevel)
{
    Node* layerNode = create(NT_RENDER_LAYER);
    Node* resolutionNode = create(NT_IMAGE_RESOLUTION);
    RenderLayerSettings layer;
    ResolutionSettings resolution;
    layer.setItem(layerNode);
    resolution.setItem(resolutionNode);
    layer.update(1);
    resolution.update(1);

    layerNode->pin(P_LAYER_ID).writeInt(4, editMode);
    layerNode->pin(P_LAYER_ID).writeInt(1, editMode);
    setIntPair(resolutionNode, 640, 480);
    setIntPair(resolutionNode, 1024, 512);
    setIntPair(resolutionNode, 640, 480);
    ASSERT_TRUE(layer.isChanged());
    ASSERT_TRUE(resolution.isChanged());
    layer.update(2);
    resolution.update(2);
    EXPECT_EQ(published(layer).stamp, 1u);
    EXPECT_EQ(published(resolution).stamp, 2u);

    layerNode->pin(P_LAYER_ID).writeInt(9, editMode);
    layer.update(3);
    EXPECT_EQ(published(layer).stamp, 3u);
    EXPECT_EQ(published(layer).record->layerId, 9);
}

TEST_F(RenderSettingsFramework, SnapshotKeepsItsRecordAfterAnUpdate)
{
    Node* layerNode = create(NT_RENDER_LAYER);
    RenderLayerSettings layer;
    layer.setItem(layerNode);
    layer.update(1);
    const auto held = published(layer);
    layerNode->pin(P_LAYER_ID).writeInt(12, editMode);
    layer.update(2);
    const auto fresh = published(layer);
    EXPECT_NE(held.record, fresh.record);
    EXPECT_EQ(held.record->layerId, 1);
    EXPECT_EQ(fresh.record->layerId, 12);
    EXPECT_EQ(held.record->referenceCount(), 1);
}

TEST_F(RenderSettingsFramework, UnsharedRecordChangesInPlace)
{
    Node* layerNode = create(NT_RENDER_LAYER);
    RenderLayerSettings layer;
    layer.setItem(layerNode);
    layer.update(1);
    const RenderLayerSettingsData* before = published(layer).record.get();
    layerNode->pin(P_LAYER_ID).writeInt(13, editMode);
    layer.update(2);
    const auto after = published(layer);
    EXPECT_EQ(after.record.get(), before);
    EXPECT_EQ(after.record->layerId, 13);
}

TEST_F(RenderSettingsFramework, FollowsItsNodeThroughLinkers)
{
    Node* first = create(NT_RENDER_LAYER);
    Node* second = create(NT_RENDER_LAYER);
    second->pin(P_LAYER_ID).writeInt(30, editMode);
    Node* out = linkerTo(first);
    RenderLayerSettings layer;
    layer.setItem(out);
    layer.update(1);
    EXPECT_EQ(layer.followedItem(), out);
    EXPECT_EQ(layer.followedNode(), first);

    out->pin(P_INPUT).connectTo(second, editMode);
    EXPECT_TRUE(layer.isChanged()) << "a linker's new input is watched";
    layer.update(2);
    EXPECT_EQ(layer.followedNode(), second);
    EXPECT_EQ(published(layer).record->layerId, 30);

    first->pin(P_LAYER_ID).writeInt(44, editMode);
    EXPECT_FALSE(layer.isChanged()) << "the node no longer followed is no longer watched";
}

TEST_F(RenderSettingsFramework, DeletedNodesAreForgottenAndTheDefaultsReturn)
{
    Node* layerNode = create(NT_RENDER_LAYER);
    layerNode->pin(P_LAYER_ID).writeInt(20, editMode);
    Node* out = linkerTo(layerNode);
    RenderLayerSettings layer;
    layer.setItem(out);
    layer.update(1);

    destroy(layerNode);
    EXPECT_EQ(layer.followedNode(), nullptr);
    EXPECT_EQ(layer.followedItem(), out);
    layer.update(2);
    EXPECT_EQ(published(layer).record->layerId, 1);
    EXPECT_EQ(published(layer).stamp, 2u);

    destroy(out);
    EXPECT_EQ(layer.followedItem(), nullptr);
    EXPECT_EQ(layer.followedNode(), nullptr);
    layer.update(3);
    EXPECT_EQ(published(layer).record->layerId, 1);
}

TEST_F(RenderSettingsFramework, InputsOfReadPinsAreWatched)
{
    Node* layerNode = create(NT_RENDER_LAYER);
    Node* value = node(*root, liveGraphTest::TV_INT);
    RenderLayerSettings layer;
    layer.setItem(layerNode);
    layer.update(1);
    layerNode->pin(P_LAYER_ID).connectTo(value, editMode);
    EXPECT_TRUE(layer.isChanged());
    layer.update(2);
    AttributeValue v(value->attributes().valueById(A_VALUE));
    v.setInt3({17, 0, 0});
    value->setAttrValue(A_VALUE, v, editMode);
    EXPECT_TRUE(layer.isChanged());
    layer.update(3);
    EXPECT_EQ(published(layer).record->layerId, 17);
}

// The nine records travel in a render target snapshot as their settings objects published them;
// a later change of a settings object leaves the snapshot's record alone.
TEST_F(RenderSettingsFramework, SnapshotCarriesEveryRecordWithItsStamp)
{
    ImagerSettings imager;
    PostProcSettings post;
    RenderPassSettings passes;
    CameraSettings camera(nullptr);
    EnvironmentSettings environment;
    KernelSettings kernel;
    ResolutionSettings resolution;
    RenderLayerSettings layer;
    Node* kernelNode = create(NT_KERN_PATHTRACING);
    kernel.setItem(kernelNode);
    uint64_t level = 3;
    imager.update(level);
    kernel.update(level);

    RenderTargetData snapshot;
    auto take = [&snapshot](SettingsPart part, auto& settings) {
        RefPtr<typename std::decay_t<decltype(settings)>::Record> record;
        uint64_t stamp = 0;
        settings.get(record, stamp);
        snapshot.setting(part) = {RefPtr<RefCounter>(record.get()), stamp};
    };
    take(SettingsPart::Imager, imager);
    take(SettingsPart::PostProc, post);
    take(SettingsPart::RenderPassWipe, *passes.wipe);
    take(SettingsPart::RenderPassNoWipe, *passes.noWipe);
    take(SettingsPart::Camera, camera);
    take(SettingsPart::Environment, environment);
    take(SettingsPart::Kernel, kernel);
    take(SettingsPart::Resolution, resolution);
    take(SettingsPart::RenderLayer, layer);

    EXPECT_NE(snapshot.setting(SettingsPart::Imager).as<ImagerSettingsData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::PostProc).as<PostProcSettingsData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::RenderPassWipe).as<RenderPassWipeData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::RenderPassNoWipe).as<RenderPassNoWipeData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::Camera).as<CameraSettingsData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::Environment).as<EnvironmentSettingsData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::Resolution).as<ResolutionSettingsData>(), nullptr);
    EXPECT_NE(snapshot.setting(SettingsPart::RenderLayer).as<RenderLayerSettingsData>(), nullptr);
    const KernelSettingsData* held = snapshot.setting(SettingsPart::Kernel).as<KernelSettingsData>();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(snapshot.setting(SettingsPart::Kernel).level, level);
    EXPECT_EQ(held->nodeType, NT_KERN_PATHTRACING);

    kernel.setItem(nullptr);
    kernel.update(level + 1);
    EXPECT_EQ(held->nodeType, NT_KERN_PATHTRACING);
    EXPECT_EQ(published(kernel).record->nodeType, NT_KERN_INFO);
    EXPECT_EQ(held->referenceCount(), 1);
}

} // namespace settingsTest
