/*
 * Tests the panoramic camera by writing pins of a live node and reading back what the node's own
 * evaluation left in them. The fixture creates and evaluates one camera per test, and tests take
 * another where earlier writes would interfere. The save and load switches are attributes, so they
 * go through a helper and an explicit evaluation.
 */
#include "nodetypes/PanoramicCameraNode.h"

#include <gtest/gtest.h>

#include "nodes/AttributeContainer.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/UndoManager.h"

namespace panoramicCameraNodeTest
{

using Vec3 = Zizuza::Vec3<float>;

class PanoramicCamera : public liveGraphTest::LiveGraphTest
{
protected:
    Node* camera = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
    }

    Node* newCamera()
    {
        Node* node = root->createNode(NT_CAM_PANORAMIC, 0, "", false, true, {0, 0});
        if (node != nullptr)
            node->evaluate(false);
        return node;
    }

    // Sets the value in place and reports the write; the tests call evaluate() afterwards to make
    // the switch act.
    void setSwitch(AttributeId id)
    {
        AttributeValue& value = camera->attributes().valueById(id);
        value.setBool(true);
        camera->attributes().noteWrite(value);
    }
};

TEST_F(PanoramicCamera, CylindricalProjectionHalvesOnlyAFullVerticalFieldOfView)
{
    struct Case
    {
        float fovy;
        int32_t projection;
        float expected;
    };
    const Case cases[] = {
        {180.0f, PANORAMIC_CYLINDRICAL, 90.0f},
        {120.0f, PANORAMIC_CYLINDRICAL, 120.0f},
        {180.0f, 2, 180.0f},
        {180.0f, PANORAMIC_SPHERICAL, 180.0f},
    };
    for (const Case& c : cases)
    {
        // A new camera per row keeps one row's projection from hiding the switch in the next. The
        // field of view is written first because the switch is what halves it: 180 becomes 90,
        // while 120 stays.
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
        camera->pin(P_FOVY).writeFloat(c.fovy, 3);
        camera->pin(P_CAMERA_MODE).writeInt(c.projection, 3);
        EXPECT_EQ(camera->pin(P_FOVY).readFloat(), c.expected) << c.fovy << " " << c.projection;
    }
    // Only the switch of projection halves it: a cylinder widened to 180 again stays so.
    camera->pin(P_CAMERA_MODE).writeInt(PANORAMIC_CYLINDRICAL, 3);
    // The camera is still that of the last row, spherical at 180, so the switch above has halved
    // it and this write is a real change.
    camera->pin(P_FOVY).writeFloat(180.0f, 3);
    EXPECT_EQ(camera->pin(P_FOVY).readFloat(), 180.0f);
}

TEST_F(PanoramicCamera, UprightCameraIsLevelledAndStaysUpright)
{
    for (UndoMode mode : {UNDO_IDLE, UNDO_DISABLED})
    {
        SCOPED_TRACE(mode);
        if (mode == UNDO_IDLE)
            UndoManager::reset();
        else
            UndoManager::shutdown();
        ASSERT_EQ(UndoManager::mode(), mode);
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
        camera->pin(P_POSITION).writeFloat3({1, 2, 3}, 3);
        camera->pin(P_TARGET).writeFloat3({1, 3, -3}, 3);
        camera->pin(P_UP).writeFloat3({0.1f, 0.9f, 0}, 3);
        // Switched on last, so this one write has to straighten the up vector and bring the target
        // from height 3 to the position's height 2.
        camera->pin(P_KEEP_UPRIGHT).writeBool(true, 3);
        EXPECT_EQ(camera->pin(P_UP).readFloat3(), (Vec3{0, 1, 0}));
        EXPECT_EQ(camera->pin(P_TARGET).readFloat3(), (Vec3{1, 2, -3}));
        EXPECT_EQ(camera->pin(P_POSITION).readFloat3(), (Vec3{1, 2, 3}));
        EXPECT_TRUE(camera->pin(P_KEEP_UPRIGHT).readBool());

        // Once upright, a raised target is levelled again at once.
        camera->pin(P_TARGET).writeFloat3({0, 7, 0}, 3);
        EXPECT_EQ(camera->pin(P_TARGET).readFloat3(), (Vec3{0, 2, 0}));
    }
    UndoManager::shutdown();
}

TEST_F(PanoramicCamera, SavedCameraKeepsItsUprightFlag)
{
    EXPECT_FALSE(camera->isAttributeVisible(A_SAVE_INITIAL_STATE));
    EXPECT_FALSE(camera->isAttributeVisible(A_LOAD_INITIAL_STATE));
    camera->pin(P_KEEP_UPRIGHT).writeBool(true, 3);
    setSwitch(A_SAVE_INITIAL_STATE);
    camera->evaluate(false);
    auto* panoramic = static_cast<PanoramicCameraNode*>(camera);
    EXPECT_TRUE(panoramic->savedKeepUpright());
    EXPECT_EQ(panoramic->savedCamera().target, (Vec3{0, 0, -1}));

    // Moves away from the saved state so that the load has something to bring back.
    camera->pin(P_KEEP_UPRIGHT).writeBool(false, 3);
    camera->pin(P_POSITION).writeFloat3({5, 5, 5}, 3);
    setSwitch(A_LOAD_INITIAL_STATE);
    camera->evaluate(false);
    EXPECT_TRUE(camera->pin(P_KEEP_UPRIGHT).readBool());
    EXPECT_EQ(camera->pin(P_POSITION).readFloat3(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(camera->attributes().valueById(A_LOAD_INITIAL_STATE).getBool());

    // A new node starts with its saved flag false, so true can only come from the copy.
    Node* copy = newCamera();
    ASSERT_NE(copy, nullptr);
    copy->copyInternalState(*camera);
    EXPECT_TRUE(static_cast<PanoramicCameraNode*>(copy)->savedKeepUpright());
}

} // namespace panoramicCameraNodeTest
