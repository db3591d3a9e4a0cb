#include "render/KernelCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "nodes/NodeTypes.h"
#include "nodes/NodesTestSupport.h"
#include "render/CameraSettingsData.h"

namespace kernelCameraTest
{

using Vec3 = KernelCamera::Vec3;

void expectVec(const Vec3& actual, const Vec3& expected, const char* what, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void expectIdentityFrame(const KernelCamera::Frame& f, const char* what)
{
    expectVec(f.position, {0, 0, 0}, what, 0);
    expectVec(f.a, {1, 0, 0}, what, 0);
    expectVec(f.b, {0, 1, 0}, what, 0);
    expectVec(f.c, {0, 0, 1}, what, 0);
}

// A thin lens at the origin looking down -z with up +y, a 90 degree field of view and a pixel
// aspect ratio of 1: the reference camera of the tests.
void lookDownMinusZ(CameraSettingsData& s)
{
    s.nodeType = NT_CAM_THINLENS;
    s.fov = 90.0f;
    s.pixelAspectRatio = 1.0f;
    s.target = {0, 0, -1};
    s.up = {0, 1, 0};
    s.focalDepth = 2.0f;
    s.apertureEdge = 1.0f;
}

bool allFinite(const KernelCamera& camera)
{
    const uint8_t* bytes = camera.kernelImage();
    for (size_t offset = 4; offset < 552; offset += 4)
    {
        float value;
        std::memcpy(&value, bytes + offset, 4);
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

TEST(KernelCamera, ResetBlock)
{
    const KernelCamera camera;
    EXPECT_EQ(camera.kind, KernelCamera::THIN_LENS);
    for (const auto& frame : camera.frames)
        expectIdentityFrame(frame, "reset frame");
    EXPECT_EQ(camera.focalDepth, 1.0f);
    EXPECT_EQ(camera.apertureEdge, 1.0f);
    expectVec(camera.leftFilter, {1.0f, 0.0f, 0.812f}, "left filter", 0);
    expectVec(camera.rightFilter, {0.0f, 1.0f, 0.188f}, "right filter", 0);
    EXPECT_EQ(camera.constant68, 68.0f);
    EXPECT_EQ(camera.constant72, 72.0f);
    EXPECT_EQ(camera.orthographicWidth, 1.0f);
    EXPECT_EQ(camera.stereoMode, KernelCamera::OFF_AXIS);
    const uint8_t* bytes = camera.kernelImage();
    for (size_t offset = 300; offset < 448; ++offset)
        ASSERT_EQ(bytes[offset], 0) << offset;
}

TEST(KernelCamera, NinetyDegreeFilmOfOneHundredByFifty)
{
    CameraSettingsData s;
    lookDownMinusZ(s);
    KernelCamera camera;
    camera.setFromSettings(s);
    EXPECT_FLOAT_EQ(camera.halfFov, 0.78539816f);
    expectVec(camera.frames[0].a, {0, 0, -1}, "A");
    expectVec(camera.frames[0].b, {0, 1, 0}, "B");
    expectVec(camera.frames[0].c, {1, 0, 0}, "C");
    camera.setResolution(100, 50);
    EXPECT_EQ(camera.filmWidth, 100u);
    EXPECT_EQ(camera.filmHeight, 50u);
    expectVec(camera.raySetups[0].origin, {-0.99f, 0.49f, -1.0f}, "origin");
    expectVec(camera.raySetups[0].xStep, {0.02f, 0, 0}, "x step");
    expectVec(camera.raySetups[0].yStep, {0, -0.02f, 0}, "y step");
    for (int i = 1; i < 4; ++i)
    {
        expectVec(camera.raySetups[i].origin, {0, 0, 0}, "unused ray set-up", 0);
        expectIdentityFrame(camera.frames[i], "unused frame");
    }
    for (const auto& matrix : camera.motion)
        for (float entry : matrix)
            EXPECT_EQ(entry, 0.0f);
    EXPECT_EQ(camera.moving, 0);
}

TEST(KernelCamera, LensShiftMovesTheOriginByHalfTheImage)
{
    struct Case
    {
        float shiftX, shiftY;
        Vec3 origin;
    };
    const Case cases[] = {
        {0.5f, 0.0f, {0.01f, 0.49f, -1.0f}},
        {0.0f, 0.5f, {-0.99f, 0.99f, -1.0f}},
        {-0.25f, -0.5f, {-1.49f, -0.01f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        CameraSettingsData s;
        lookDownMinusZ(s);
        s.lensShift = {c.shiftX, c.shiftY};
        KernelCamera camera;
        camera.setFromSettings(s);
        camera.setResolution(100, 50);
        expectVec(camera.raySetups[0].origin, c.origin, "origin");
    }
}

TEST(KernelCamera, StereoEyeWidthsAndOffAxisShift)
{
    struct Case
    {
        int32_t output;
        int32_t mode;
        float yStep; // 2 tv / film height, tv = t / (eye width / height)
        float offAxis;
    };
    const Case cases[] = {
        {KernelCamera::SIDE_BY_SIDE, KernelCamera::OFF_AXIS, 0.04f, 0.05f},
        {KernelCamera::OVER_UNDER, KernelCamera::OFF_AXIS, 0.01f, 0.05f},
        {KernelCamera::ANAGLYPHIC, KernelCamera::PARALLEL, 0.02f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        CameraSettingsData s;
        lookDownMinusZ(s);
        s.stereoOutput = c.output;
        s.stereoMode = c.mode;
        s.stereoDist = 0.2f;
        s.leftFilter = {0.5f, 0.25f, 0.125f};
        KernelCamera camera;
        camera.setFromSettings(s);
        camera.setResolution(100, 50);
        EXPECT_EQ(camera.stereoOutputMode(), c.output);
        EXPECT_FLOAT_EQ(camera.offAxisShift, 0.05f);
        expectVec(camera.leftFilter, {0.5f, 0.25f, 0.125f}, "left filter", 0);
        expectVec(camera.frames[0].position, {-0.1f, 0, 0}, "left eye");
        expectVec(camera.frames[1].position, {0.1f, 0, 0}, "right eye");
        for (int eye = 0; eye < 2; ++eye)
        {
            const auto& ray = camera.raySetups[eye];
            expectVec(ray.xStep, {0.02f, 0, 0}, "x step uses the full film width");
            expectVec(ray.yStep, {0, -c.yStep, 0}, "y step");
            const float shift = eye == 0 ? c.offAxis : -c.offAxis;
            EXPECT_NEAR(ray.origin.x, -0.99f + shift, 1e-6f);
        }
    }
}

TEST(KernelCamera, PanoramicAxesAndFields)
{
    struct Case
    {
        int32_t mode;
        Vec3 a, c;
        float fields[6];
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0, {0, 0, -1}, {1, 0, 0}, {pi + pi / 2, 0.0f, 2 * pi / 200, pi / 100, 0, 0}},
        {1, {0, 0, -1}, {1, 0, 0}, {pi + pi / 2, 0.0f, 2 * pi / 200, 0, 1.0f, -2.0f / 100}},
        {2, {1, 0, 0}, {0, 0, 1}, {0, 0, 0, 0, 0, 0}},
        {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        CameraSettingsData s;
        s.nodeType = NT_CAM_PANORAMIC;
        s.cameraMode = c.mode;
        s.fov = 360.0f;
        s.fovy = c.mode == 1 ? 90.0f : 180.0f;
        s.target = {0, 0, -1};
        s.up = {0, 1, 0};
        s.stereoDist = 0.5f;
        s.stereoCutoffLatitude = 90.0f;
        KernelCamera camera;
        camera.setFromSettings(s);
        camera.setResolution(200, 100);
        EXPECT_TRUE(camera.isPanoramic());
        EXPECT_EQ(camera.kind, KernelCamera::PANORAMIC);
        expectVec(camera.frames[0].a, c.a, "A");
        expectVec(camera.frames[0].b, {0, 1, 0}, "B");
        expectVec(camera.frames[0].c, c.c, "C");
        const float* fields = &camera.panoramic.horizontalStart;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(fields[i], c.fields[i], 2e-6f) << "field " << i;
        EXPECT_EQ(camera.panoramic.mode, c.mode);
        EXPECT_EQ(camera.panoramic.halfEyeDistance, 0.25f);
        EXPECT_FLOAT_EQ(camera.panoramic.sinCutoffLatitude, 1.0f);
    }
}

TEST(KernelCamera, MovingCameraGetsCloseFramesAndMotionMatrices)
{
    CameraSettingsData s;
    lookDownMinusZ(s);
    s.moving = 1;
    s.positionClose = {1, 0, 0};
    s.targetClose = {1, 0, -1};
    s.upClose = {0, 1, 0};
    s.fovClose = 60.0f;
    KernelCamera camera;
    camera.setFromSettings(s);
    EXPECT_EQ(camera.moving, 1);
    expectVec(camera.frames[2].position, {1, 0, 0}, "close position");
    expectVec(camera.frames[2].a, {0, 0, -1}, "close A");
    expectIdentityFrame(camera.frames[3], "no stereo: no second close frame");
    // The world-to-camera x row is (1, 0, 0, -P.x): only its translation changes.
    const float expected[12] = {0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(camera.motion[0][i], expected[i], 1e-6f) << i;
        EXPECT_EQ(camera.motion[1][i], 0.0f) << i;
    }
    camera.setResolution(100, 50);
    const float tClose = std::tan(30.0f * 0.017453292f);
    expectVec(camera.raySetups[2].xStep, {2 * tClose / 100, 0, 0}, "close x step");
}

TEST(KernelCamera, SameResolutionTwiceChangesNothingButARebuildAppliesItAgain)
{
    CameraSettingsData s;
    lookDownMinusZ(s);
    KernelCamera camera;
    camera.setFromSettings(s);
    camera.setResolution(100, 50);
    std::vector<uint8_t> before(camera.kernelImage(), camera.kernelImage() + 552);
    camera.raySetups[0].origin.x = 7.0f;
    camera.setResolution(100, 50);
    EXPECT_EQ(camera.raySetups[0].origin.x, 7.0f);
    camera.setFromSettings(s);
    EXPECT_EQ(camera.raySetups[0].origin.x, 0.0f);
    camera.setResolution(100, 50);
    EXPECT_EQ(std::memcmp(before.data(), camera.kernelImage(), 552), 0);
}

// Degenerate camera vectors, a zero pixel aspect ratio and a zero film size keep every value of
// the block finite; each kind of problem is logged once per camera.
TEST(KernelCamera, DegenerateInputsStayFinite)
{
    NodesTestLog log;
    struct Case
    {
        const char* name;
        Vec3 position, target, up;
        float pixelAspectRatio;
        uint32_t width, height;
        Vec3 expectedUp;
    };
    const Case cases[] = {
        {"target on position", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 1.0f, 100, 50, {0, 1, 0}},
        {"up along the view", {0, 0, 0}, {0, 0, -1}, {0, 0, 2}, 1.0f, 100, 50, {0, 1, 0}},
        {"looking straight down", {0, 0, 0}, {0, -1, 0}, {0, 1, 0}, 1.0f, 100, 50, {0, 0, 1}},
        {"zero up", {0, 0, 0}, {0, 0, -1}, {0, 0, 0}, 1.0f, 100, 50, {0, 1, 0}},
        {"zero film width", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.0f, 0, 50, {0, 1, 0}},
        {"all zero", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0f, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CameraSettingsData s;
        lookDownMinusZ(s);
        s.position = c.position;
        s.target = c.target;
        s.up = c.up;
        s.pixelAspectRatio = c.pixelAspectRatio;
        s.aperture = 0.1f;
        s.apertureAspectRatio = 1.0f;
        s.moving = 1;
        s.positionClose = c.position;
        s.targetClose = c.target;
        s.upClose = c.up;
        KernelCamera camera;
        NodesTestLog::clear();
        camera.setFromSettings(s);
        camera.setResolution(c.width, c.height);
        camera.setFromSettings(s);
        camera.setResolution(c.width, c.height);
        EXPECT_TRUE(allFinite(camera));
        expectVec(camera.frames[0].b, c.expectedUp, "up", 1e-6f);
        EXPECT_GE(NodesTestLog::count(), 1u);
        EXPECT_LE(NodesTestLog::count(), 2u);
    }
}

TEST(KernelCamera, UnknownNodeTypeBuildsAThinLens)
{
    NodesTestLog log;
    CameraSettingsData s;
    lookDownMinusZ(s);
    s.nodeType = 12;
    KernelCamera camera;
    camera.setFromSettings(s);
    EXPECT_TRUE(NodesTestLog::contains("Invalid camera node type"));
    EXPECT_FALSE(camera.isPanoramic());
    camera.setResolution(100, 50);
    expectVec(camera.raySetups[0].origin, {-0.99f, 0.49f, -1.0f}, "origin");
}

} // namespace kernelCameraTest
