/*
 * Drives the thin lens camera through a live graph: a test edits one pin or sets one switch, then
 * checks what the node made of its other pins, its switches or its saved camera. The fixture
 * supplies a camera created with current defaults, and newCamera gives further ones where a test
 * needs an untouched node. The stereo test builds its own graph instead, because the version has
 * to be set before the node is created and the conversion run afterwards.
 */
#include "nodetypes/ThinLensCameraNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/AttributeContainer.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"

namespace thinLensCameraNodeTest
{

using Vec3 = Zizuza::Vec3<float>;

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The field of view pin holds degrees while the functions of <cmath> work in radians, so expected
// values pass through this or its inverse below.
double degrees(double radians)
{
    return radians * 180.0 / 3.14159265358979323846;
}

double radians(double degrees)
{
    return degrees * 3.14159265358979323846 / 180.0;
}

class ThinLensCamera : public liveGraphTest::LiveGraphTest
{
protected:
    Node* camera = nullptr;

    void SetUp() override
    {
        // The base set-up has to run first, since newCamera creates its node in the fixture's root
        // graph.
        LiveGraphTest::SetUp();
        camera = newCamera();
    }

    Node* newCamera()
    {
        Node* node = root->createNode(NT_CAM_THINLENS, 0, "", false, true, {0, 0});
        return node;
    }

    float read(PinId id) { return camera->pin(id).readFloat(); }

    // Sets the value first and then reports it to the container. Nothing is evaluated here, so the
    // caller must evaluate the camera before the switch takes effect.
    void setSwitch(AttributeId id)
    {
        AttributeValue& value = camera->attributes().valueById(id);
        value.setBool(true);
        camera->attributes().noteWrite(value);
    }
};

TEST_F(ThinLensCamera, NewCameraIsAFiftyMillimetreLensOnAFullFrameSensor)
{
    EXPECT_EQ(camera->name(), "Thin lens camera");
    EXPECT_EQ(camera->staticPinCount(), 24u); // the deprecated anaglyph switch is gone
    // The defaults agree with each other: half the 36 mm sensor over 50 mm is 0.36, and 2 *
    // atan(0.36) is 39.5978 degrees.
    EXPECT_FLOAT_EQ(read(P_FOV), 39.597752f);
    EXPECT_NEAR(read(P_FOCAL_LENGTH), 50.0f, 1e-4f);
    EXPECT_NEAR(read(P_FSTOP), 2.8f, 1e-5f);
    // The aperture follows from focal length and f-stop: 50 * 0.05 / 2.8 = 0.892857.
    EXPECT_FLOAT_EQ(read(P_APERTURE), 0.8928572f);
    // Twice the half-angle tangent times the target distance: 2 * 0.36 * 1.118034 = 0.804984.
    EXPECT_NEAR(read(P_SCALE), 0.804984f, 1e-6f);
    EXPECT_NEAR(read(P_FOCAL_DEPTH), 1.118034f, 1e-6f);
    EXPECT_EQ(camera->pin(P_STEREO_MODE).readInt(), STEREO_MODE_OFF_AXIS);
    EXPECT_FALSE(camera->isAttributeVisible(A_LOAD_INITIAL_STATE));
    EXPECT_FALSE(camera->isAttributeVisible(A_SAVE_INITIAL_STATE));
    EXPECT_TRUE(camera->isAttributeVisible(A_VALUE));
}

// Whichever lens pin a user edits, the others follow: the field of view and the focal length
// through the sensor width, the f-stop and the aperture through the focal length, the scale of
// view through the field of view and the target distance.
TEST_F(ThinLensCamera, EditedLensPinBringsTheOthersInLine)
{
    // Distance from the default position to the target, about 1.118034; the expected scales of
    // view are multiples of it.
    const double d = std::sqrt(1.25);
    struct Case
    {
        const char* what;
        PinId edited;
        float value;
        // Expected state of all five pins after the edit, including those that must keep their
        // value. Editing the focal length or the sensor width keeps the f-stop, whereas editing
        // the field or scale of view keeps the aperture and moves the f-stop. An aperture of 0
        // gives the finite f-stop 1000 instead of a division by zero.
        double fov, focal, fstop, aperture, scale;
    };
    // Half the sensor width over the tangent of half the angle: 18 / tan(30 degrees) is about
    // 31.18 mm. With the aperture kept at 0.8928572 the f-stop becomes about 1.746.
    const double fov60Focal = 18.0 / std::tan(radians(30.0));
    const Case cases[] = {
        {"focal length", P_FOCAL_LENGTH, 100.0f, degrees(2.0 * std::atan(0.18)), 100.0, 2.8, 100.0 * 0.05 / 2.8,
         2.0 * 0.18 * d},
        {"f-stop", P_FSTOP, 5.6f, 39.597752, 50.0, 5.6, 0.4464286, 0.804984},
        {"field of view", P_FOV, 60.0f, 60.0, fov60Focal, fov60Focal / 0.8928572 * 0.05, 0.8928572,
         2.0 * std::tan(radians(30.0)) * d},
        {"aperture", P_APERTURE, 0.0f, 39.597752, 50.0, 1000.0, 0.0, 0.804984},
        {"scale of view", P_SCALE, 2.0f, degrees(2.0 * std::atan2(1.0, d)), 18.0 / (1.0 / d),
         18.0 / (1.0 / d) / 0.8928572 * 0.05, 0.8928572, 2.0},
        {"sensor width", P_SENSOR_WIDTH, 24.0f, degrees(2.0 * std::atan(12.0 / 50.0)), 50.0, 2.8, 0.8928572,
         2.0 * (12.0 / 50.0) * d},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One edit moves several pins, so each case starts from a fresh camera; otherwise its
        // expected values would depend on the cases before it.
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
        // No evaluate call follows: the write itself has to bring the other pins in line.
        camera->pin(c.edited).writeFloat(c.value, 3);
        EXPECT_NEAR(read(P_FOV), c.fov, 1e-3);
        EXPECT_NEAR(read(P_FOCAL_LENGTH), c.focal, 1e-3);
        EXPECT_NEAR(read(P_FSTOP), c.fstop, 1e-4);
        EXPECT_NEAR(read(P_APERTURE), c.aperture, 1e-5);
        EXPECT_NEAR(read(P_SCALE), c.scale, 1e-5);
    }
}

TEST_F(ThinLensCamera, MovingTheCameraRescalesTheViewOnly)
{
    // The target stays at the origin, so the distance becomes 2 and the scale 2 * 0.36 * 2 = 1.44,
    // while the lens is untouched.
    camera->pin(P_POSITION).writeFloat3({0.0f, 0.0f, 2.0f}, 3);
    EXPECT_NEAR(read(P_SCALE), 2.0 * 0.36 * 2.0, 1e-5);
    EXPECT_FLOAT_EQ(read(P_FOV), 39.597752f);
    EXPECT_NEAR(read(P_FOCAL_LENGTH), 50.0f, 1e-4f);

    // A target on the position counts as one unit away, never as a division by zero.
    camera->pin(P_TARGET).writeFloat3({0.0f, 0.0f, 2.0f}, 3);
    EXPECT_NEAR(read(P_SCALE), 2.0 * 0.36, 1e-5);
    // The distance still counts as 1, so a scale of 1 means a half-angle tangent of 0.5, or a
    // field of view of about 53.13 degrees.
    camera->pin(P_SCALE).writeFloat(1.0f, 3);
    EXPECT_NEAR(read(P_FOV), degrees(2.0 * std::atan(0.5)), 1e-3);
}

// A new camera saves the camera its first evaluation sees; a later request restores exactly
// that and clears itself.
TEST_F(ThinLensCamera, SavedCameraIsRestoredOnRequest)
{
    // The save switch starts out set and the camera has not been evaluated yet. The write below
    // triggers the first evaluation, which therefore saves the position 4, 5, 6 and not the
    // default one.
    EXPECT_TRUE(camera->attributes().valueById(A_SAVE_INITIAL_STATE).getBool());
    camera->pin(P_POSITION).writeFloat3({4, 5, 6}, 3);
    EXPECT_FALSE(camera->attributes().valueById(A_SAVE_INITIAL_STATE).getBool());
    // A reference to the node's member, not a copy, so the check after the next three writes sees
    // whether any of them changed the saved camera.
    const SavedCamera& saved = static_cast<ThinLensCameraNode*>(camera)->savedCamera();
    EXPECT_EQ(saved.position, (Vec3{4, 5, 6}));

    camera->pin(P_POSITION).writeFloat3({7, 7, 7}, 3);
    camera->pin(P_TARGET).writeFloat3({1, 1, 1}, 3);
    camera->pin(P_UP).writeFloat3({1, 0, 0}, 3);
    EXPECT_EQ(saved.position, (Vec3{4, 5, 6}));
    setSwitch(A_LOAD_INITIAL_STATE);
    camera->evaluate(false);
    EXPECT_EQ(camera->pin(P_POSITION).readFloat3(), (Vec3{4, 5, 6}));
    // Target and up vector come back too, with the defaults they had when the camera was saved.
    EXPECT_EQ(camera->pin(P_TARGET).readFloat3(), (Vec3{0, 0, 0}));
    EXPECT_EQ(camera->pin(P_UP).readFloat3(), (Vec3{0, 1, 0}));
    EXPECT_FALSE(camera->attributes().valueById(A_LOAD_INITIAL_STATE).getBool());

    // Saving again takes the camera as it stands; a copy carries the saved camera along.
    camera->pin(P_POSITION).writeFloat3({7, 8, 9}, 3);
    setSwitch(A_SAVE_INITIAL_STATE);
    camera->evaluate(false);
    // This camera has saved nothing of its own, so 7, 8, 9 can only have arrived through
    // copyInternalState.
    Node* copy = newCamera();
    ASSERT_NE(copy, nullptr);
    copy->copyInternalState(*camera);
    EXPECT_EQ(static_cast<ThinLensCameraNode*>(copy)->savedCamera().position, (Vec3{7, 8, 9}));
}

// Older scenes had a single anaglyph switch, and up to 2.22 a stereo mode of 0.
TEST_F(ThinLensCamera, OldStereoSettingsAreUpgraded)
{
    struct Case
    {
        int32_t version;
        bool anaglyph;      // the deprecated switch, for items that have it
        int32_t storedMode; // written into the mode's value node; -1 leaves the default
        int32_t output, mode;
    };
    // The first two rows turn the old switch into an output setting. In the third, a stored mode
    // of 0 at the last version that allowed it becomes off-axis and also disables the output,
    // although 3 was written there. One version later the same 0 and the 3 are left alone.
    const Case cases[] = {
        {2000000, true, -1, STEREO_OUTPUT_ANAGLYPHIC, STEREO_MODE_OFF_AXIS},
        {2000000, false, -1, STEREO_OUTPUT_DISABLED, STEREO_MODE_OFF_AXIS},
        {2220000, false, 0, STEREO_OUTPUT_DISABLED, STEREO_MODE_OFF_AXIS},
        {2220000, false, STEREO_MODE_PARALLEL, 3, STEREO_MODE_PARALLEL},
        {2220001, false, 0, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        RootNodeGraph scene;
        scene.init(unsigned(c.version), false);
        Node* old = scene.createNode(NT_CAM_THINLENS, 0, "", false, true, {0, 0});
        ASSERT_NE(old, nullptr);
        // Which stereo pins exist depends on the version, so both are looked up with findPin,
        // which gives null for an absent one.
        if (NodePin* anaglyph = old->findPin(P_STEREO))
            anaglyph->writeBool(c.anaglyph, 0);
        if (NodePin* output = old->findPin(P_STEREO_OUTPUT))
            output->writeInt(3, 0);
        // Written into the value node directly, because 0 is not among the declared stereo modes;
        // the results below are read from the value nodes for the same reason.
        if (c.storedMode >= 0)
            old->pin(P_STEREO_MODE).inputNode()->attributes().valueById(A_VALUE).setInt(c.storedMode);

        scene.convertAndEvaluate(false);

        EXPECT_EQ(old->findPin(P_STEREO), nullptr);
        EXPECT_EQ(old->pin(P_STEREO_OUTPUT).inputNode()->attributes().valueById(A_VALUE).getInt(), c.output);
        EXPECT_EQ(old->pin(P_STEREO_MODE).inputNode()->attributes().valueById(A_VALUE).getInt(), c.mode);
    }
}

} // namespace thinLensCameraNodeTest
