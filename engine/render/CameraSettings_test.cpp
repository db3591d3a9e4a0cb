#include "render/CameraSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/scene/ShutterIntervalSource.h"
#include "nodes/NodeTypes.h"
#include "nodes/RegularAnimator.h"
#include "nodes/RootNodeGraph.h"
#include "render/SettingsTestSupport.h"

namespace settingsTest
{

using Vec3 = Zizuza::Vec3<float>;

struct TestShutter : ShutterIntervalSource
{
    Zizuza::Vec2<float> interval{0, 0};
    Zizuza::Vec2<float> shutterInterval() const override { return interval; }
};

class CameraSettingsTest : public SettingsTest
{
protected:
    RootNodeGraph scene;
    TestShutter shutter;
    // Made after the change manager exists, which it registers with for time events.
    std::unique_ptr<CameraSettings> settings;
    uint64_t level = 0;

    void SetUp() override
    {
        SettingsTest::SetUp();
        settings = std::make_unique<CameraSettings>(&shutter);
    }

    void TearDown() override
    {
        settings.reset();
        SettingsTest::TearDown();
    }

    CameraSettings& camera() { return *settings; }

    Node* createCamera(NodeType type)
    {
        Node* node = scene.createNode(type, 0, "", false, true, {0, 0});
        EXPECT_NE(node, nullptr);
        return node;
    }

    const CameraSettingsData& read(Node* node)
    {
        camera().setItem(node);
        camera().update(++level);
        current = published(camera()).record;
        return *current;
    }

    // The pin's value moves from `from` at time 0 to `to` at time 1.
    void animate(Node* node, PinId pinId, const Vec3& from, const Vec3& to)
    {
        NodeItem* value = node->pin(pinId).ownedItem();
        ASSERT_NE(value, nullptr);
        RefPtr<RegularAnimator> animator(new RegularAnimator(std::vector<float>{0, 1}, 0));
        const Vec3 values[] = {from, to};
        animator->setValues(RefPtr<ConstRefArray<Vec3>>(new ConstRefArray<Vec3>(values, 2)));
        value->setAnimator(A_VALUE, animator.get(), 0);
    }

    RefPtr<CameraSettingsData> current;
};

TEST_F(CameraSettingsTest, WithoutCameraNodeTheThinLensDefaultsHaveNoAperture)
{
    const CameraSettingsData& r = read(nullptr);
    EXPECT_EQ(r.nodeType, NT_CAM_THINLENS);
    EXPECT_EQ(r.aperture, 0.0f);
    EXPECT_GT(r.fov, 0.0f);
    EXPECT_TRUE(r.samePayload(camera().defaultRecord().payload()));
}

TEST_F(CameraSettingsTest, ThinLensReads)
{
    Node* node = createCamera(NT_CAM_THINLENS);
    node->pin(P_APERTURE).writeFloat(5.0f, editMode);
    node->pin(P_SCALE).writeFloat(7.0f, editMode);
    node->pin(P_POSITION).writeFloat3({1, 2, 3}, editMode);
    const CameraSettingsData& r = read(node);
    EXPECT_FLOAT_EQ(r.aperture, 0.05f);
    EXPECT_EQ(r.scale, 0.0f) << "the scale is read only for an orthographic camera";
    EXPECT_EQ(r.position.z, 3.0f);
    EXPECT_EQ(r.moving, 0);
    EXPECT_EQ(r.positionClose.x, 0.0f);
    EXPECT_EQ(r.fovClose, 0.0f);
    EXPECT_FALSE(camera().isAnimated());

    node->pin(P_ORTHOGRAPHIC).writeBool(true, editMode);
    node->pin(P_SCALE).writeFloat(7.0f, editMode);
    EXPECT_FLOAT_EQ(read(node).scale, 7.0f);
}

TEST_F(CameraSettingsTest, PanoramicReadsNoThinLensValues)
{
    Node* node = createCamera(NT_CAM_PANORAMIC);
    node->pin(P_FOVX).writeFloat(180.0f, editMode);
    const CameraSettingsData& r = read(node);
    EXPECT_EQ(r.nodeType, NT_CAM_PANORAMIC);
    EXPECT_EQ(r.fov, 180.0f);
    EXPECT_EQ(r.pixelAspectRatio, 0.0f);
    EXPECT_EQ(r.stereoMode, 0);
    EXPECT_EQ(r.aperture, 0.0f);
}

TEST_F(CameraSettingsTest, AnimatedCameraMovesOnlyOverAnOpenShutter)
{
    struct Case
    {
        NodeType type;
        Vec3 to;
        Zizuza::Vec2<float> interval;
        uint8_t moving;
    };
    const Case cases[] = {
        {NT_CAM_THINLENS, {10, 0, 0}, {0, 0.5f}, 1},
        {NT_CAM_THINLENS, {10, 0, 0}, {0, 0}, 0},
        {NT_CAM_PANORAMIC, {10, 0, 0}, {-0.25f, 0.25f}, 1},
        // Animated but still: a panoramic camera's field of view is never sampled at close, so it
        // does not make the camera move.
        {NT_CAM_PANORAMIC, {0, 0, 5}, {0, 0.5f}, 0},
        {NT_CAM_THINLENS, {0, 0, 5}, {0, 0.5f}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Node* node = createCamera(c.type);
        animate(node, P_POSITION, {0, 0, 5}, c.to);
        scene.updateTime(0.5f, false);
        shutter.interval = c.interval;
        const CameraSettingsData& r = read(node);
        EXPECT_TRUE(camera().isAnimated());
        EXPECT_EQ(r.moving, c.moving);
        const float at = 0.5f + c.interval.x, close = 0.5f + c.interval.y;
        EXPECT_FLOAT_EQ(r.position.x, c.to.x * at);
        EXPECT_FLOAT_EQ(r.positionClose.x, c.to.x * close);
    }
}

TEST_F(CameraSettingsTest, TimeEventsReReadOnlyAnAnimatedCamera)
{
    Node* still = createCamera(NT_CAM_THINLENS);
    read(still);
    changes().notifyTimeChanged({TimeChange::SHUTTER_CHANGED, nullptr});
    changes().notifyTimeChanged({TimeChange::TIME_SET, &scene});
    EXPECT_FALSE(camera().isChanged());

    Node* animated = createCamera(NT_CAM_THINLENS);
    animate(animated, P_TARGET, {0, 0, -1}, {0, 1, -1});
    scene.updateTime(0.5f, false);
    shutter.interval = {0, 0.25f};
    read(animated);
    ASSERT_FALSE(camera().isChanged());
    changes().notifyTimeChanged({TimeChange::SHUTTER_CHANGED, nullptr});
    EXPECT_TRUE(camera().isChanged());
    camera().update(++level);
    RootNodeGraph otherScene;
    changes().notifyTimeChanged({TimeChange::TIME_SET, &otherScene});
    EXPECT_FALSE(camera().isChanged()) << "another scene's time";
    scene.updateTime(0.75f, false);
    EXPECT_TRUE(camera().isChanged());
    camera().update(++level);
    EXPECT_FLOAT_EQ(published(camera()).record->targetClose.y, 1.0f);
    EXPECT_FLOAT_EQ(published(camera()).record->target.y, 0.75f);
}

TEST_F(CameraSettingsTest, WrongNodeTypeGivesTheDefaults)
{
    NodesTestLog log;
    const CameraSettingsData& r = read(create(NT_RENDER_LAYER));
    EXPECT_TRUE(NodesTestLog::contains("Invalid camera node type: 90"));
    EXPECT_TRUE(r.samePayload(camera().defaultRecord().payload()));
}

} // namespace settingsTest
