// Primary rays from the camera block against the camera maths written out plainly: a pinhole
// through the film plane, eyes beside the camera, the lens focusing on one plane, the shutter
// moving the camera, and the panoramic projections' known directions.
#include "cuda/standin/kernels/CameraRays.h"

#include "contract/GeoMath.h"
#include "nodes/NodeTypes.h"
#include "render/CameraSettingsData.h"
#include "render/KernelCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace cameraRaysTest {

using namespace geomath;
using cudaStandIn::CameraRay;
using cudaStandIn::CameraRays;
using cudaStandIn::CameraSample;

// An absolute margin, roughly 170 float steps at 1.0. Checks that walk several units along a ray
// pass a wider one, since an error in the direction grows with the distance.
constexpr float tolerance = 2e-5f;
constexpr float degrees = 0.017453292519943295f;

// Gives the tests a common starting point, which they then change field by field. The view must
// not run along y, because up is fixed to (0, 1, 0). Fields not assigned here, such as aperture,
// keep the value a new CameraSettingsFields has.
CameraSettingsFields thinLens(const Float3& position, const Float3& target, float fov)
{
    CameraSettingsFields settings;
    settings.nodeType = NT_CAM_THINLENS;
    settings.fov = fov;
    settings.pixelAspectRatio = 1.0f;
    settings.apertureAspectRatio = 1.0f;
    settings.apertureEdge = 1.0f;
    settings.focalDepth = 1.0f;
    settings.scale = 1.0f;
    settings.position = {position.x, position.y, position.z};
    settings.target = {target.x, target.y, target.z};
    settings.up = {0, 1, 0};
    settings.stereoMode = KernelCamera::OFF_AXIS;
    return settings;
}

// Goes from settings through KernelCamera to the image bytes, so the tests cover the block's
// layout along with the ray maths. Returning the result is fine although camera ends here, because
// CameraRays copies the bytes while it is constructed.
CameraRays raysOf(const CameraSettingsFields& fields, uint32_t width, uint32_t height)
{
    CameraSettingsData settings;
    settings.setPayload(fields);
    KernelCamera camera;
    camera.setFromSettings(settings);
    camera.setResolution(width, height);
    return CameraRays(camera.kernelImage());
}

// Leaves lensU and lensV at 0.5, which is not the lens centre once an aperture is set; tests of
// the lens fill a CameraSample themselves.
CameraRay rayAt(const CameraRays& rays, float x, float y, float time = 0.0f)
{
    CameraSample sample;
    sample.filmX = x;
    sample.filmY = y;
    sample.time = time;
    return rays.ray(sample);
}

Float3 pointOn(const CameraRay& ray, float t) { return add(ray.origin, scale(ray.direction, t)); }

void expectNear(const Float3& actual, const Float3& expected, float within = tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, within);
    EXPECT_NEAR(actual.y, expected.y, within);
    EXPECT_NEAR(actual.z, expected.z, within);
}

// A pinhole camera by the book: the film plane at distance 1 spans tan(fov / 2) to either side.
Float3 pinholeDirection(const Float3& position, const Float3& target, float fov, float width, float height, float x,
                        float y)
{
    const Float3 d = normalize(sub(target, position));
    // Vanishes for a view straight up or down, so the cases must avoid those. It assumes the same
    // up vector that thinLens sets.
    const Float3 r = normalize(cross(d, {0, 1, 0}));
    const Float3 u = cross(r, d);
    const float t = std::tan(0.5f * fov * degrees);
    // Rows run downward, hence the flipped sign in sy, and height / width keeps the pixels square.
    // For the point (0.5, 0.5) of a 100 by 50 film at 90 degrees, sx is -0.99 and sy is 0.98 * 0.5
    // = 0.49.
    const float sx = (2.0f * x / width - 1.0f) * t, sy = (1.0f - 2.0f * y / height) * t * height / width;
    return normalize(add(d, add(scale(r, sx), scale(u, sy))));
}

} // namespace cameraRaysTest

using namespace cameraRaysTest;

TEST(CameraRaysTest, ThinLensRaysPassThroughThePinholeFilmPoints)
{
    struct Case
    {
        Float3 position, target;
        float fov;
        uint32_t width, height;
        float x, y;
    };
    // The first two cases are the corner pixel's centre and the exact film centre of a simple
    // view. The other two use slanted views, odd film sizes and points off the pixel centres,
    // where a mistake in one axis cannot cancel out.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -1}, 90, 100, 50, 0.5f, 0.5f},
        {{0, 0, 0}, {0, 0, -1}, 90, 100, 50, 50.0f, 25.0f},
        {{1, 2, 3}, {-2, 1, -4}, 40, 64, 48, 10.25f, 40.75f},
        {{-5, 0.5f, 2}, {3, -1, 2.5f}, 75, 33, 17, 32.9f, 0.1f},
    };
    for (const Case& c : cases)
    {
        const CameraRays rays = raysOf(thinLens(c.position, c.target, c.fov), c.width, c.height);
        const CameraRay ray = rayAt(rays, c.x, c.y);
        expectNear(ray.origin, c.position);
        expectNear(ray.direction, pinholeDirection(c.position, c.target, c.fov, float(c.width), float(c.height), c.x, c.y));
        EXPECT_EQ(ray.eye, 0);
        EXPECT_TRUE(ray.valid);
    }
    // The top-left pixel centre of a 90-degree camera on a 100 × 50 film.
    const CameraRays rays = raysOf(thinLens({0, 0, 0}, {0, 0, -1}, 90), 100, 50);
    // The expected numbers are literals, so an error shared by pinholeDirection and the camera
    // code would still show up here.
    expectNear(rayAt(rays, 0.5f, 0.5f).direction, normalize({-0.99f, 0.49f, -1.0f}));
}

TEST(CameraRaysTest, NearClipStartsRaysOnThePlaneAtThatDepth)
{
    CameraSettingsFields settings = thinLens({0, 0, 0}, {0, 0, -1}, 60);
    settings.nearClipDepth = 2.0f;
    const CameraRays rays = raysOf(settings, 40, 30);
    // The columns give rays of different slant, so tMin must differ between them: it is about 2.4
    // at x = 0.5 for a depth of 2. Using the depth itself as tMin would start the slanted rays
    // short of the plane.
    for (float x : {0.5f, 20.0f, 39.5f})
    {
        const CameraRay ray = rayAt(rays, x, 3.0f);
        EXPECT_NEAR(pointOn(ray, ray.tMin).z, -2.0f, tolerance);
    }
}

TEST(CameraRaysTest, LensRaysOfOnePixelMeetOnTheFocalPlane)
{
    CameraSettingsFields settings = thinLens({1, 0, 0}, {1, 0, -5}, 50);
    settings.aperture = 0.2f;
    settings.focalDepth = 4.0f;
    const CameraRays rays = raysOf(settings, 32, 24);
    const Float3 pinhole = pinholeDirection({1, 0, 0}, {1, 0, -5}, 50, 32, 24, 7.5f, 20.5f);
    // The view runs along -z, so -pinhole.z is the cosine to the axis, and the division stretches
    // the ray until it reaches z = -4.
    const Float3 focus = add(Float3{1, 0, 0}, scale(pinhole, 4.0f / -pinhole.z));
    float widest = 0.0f;
    for (float u : {0.1f, 0.5f, 0.9f})
        for (float v : {0.0f, 0.3f, 0.7f})
        {
            CameraSample sample;
            sample.filmX = 7.5f;
            sample.filmY = 20.5f;
            sample.lensU = u;
            sample.lensV = v;
            const CameraRay ray = rays.ray(sample);
            EXPECT_NEAR(ray.origin.z, 0.0f, tolerance) << "lens points lie in the lens plane";
            // Collected because a lens shrunk to a single point would pass all the other checks in
            // this loop.
            widest = std::max(widest, length(sub(ray.origin, {1, 0, 0})));
            EXPECT_LE(length(sub(ray.origin, {1, 0, 0})), 0.2f + tolerance);
            const float t = (focus.z - ray.origin.z) / ray.direction.z;
            // The ray travels more than four units to get here, which magnifies rounding in its
            // direction, hence the wider margin.
            expectNear(pointOn(ray, t), focus, 1e-4f);
        }
    // With edge 1 the radius is 0.2 * sqrt(u), so u = 0.9 reaches about 0.19, well over this
    // bound.
    EXPECT_GT(widest, 0.1f);
}

TEST(CameraRaysTest, TheApertureEdgeSpreadsLensPointsByItsPowerOfU)
{
    // Edge 0 keeps u as the radius, larger edges push the lens points outward.
    for (float edge : {0.0f, 0.5f, 1.0f, 2.0f})
    {
        CameraSettingsFields settings = thinLens({1, 0, 0}, {1, 0, -5}, 50);
        settings.aperture = 0.2f;
        settings.focalDepth = 4.0f;
        settings.apertureEdge = edge;
        const CameraRays rays = raysOf(settings, 32, 24);
        // The ends 0 and 1 give the lens centre and the full radius for every edge, so only the
        // values between them tell the edges apart.
        for (float u : {0.0f, 0.3f, 0.8f, 1.0f})
            for (float v : {0.1f, 0.6f})
            {
                CameraSample sample;
                sample.lensU = u;
                sample.lensV = v;
                const CameraRay ray = rays.ray(sample);
                // Edge 1 with u = 0.3 expects 0.2 * sqrt(0.3), about 0.11. The aperture's aspect
                // ratio of 1 makes the lens a circle, so v turns the point without changing its
                // distance from the centre.
                EXPECT_NEAR(length(sub(ray.origin, {1, 0, 0})), 0.2f * std::pow(u, 1.0f / (1.0f + edge)), 1e-6f)
                    << edge << " " << u << " " << v;
            }
    }
}

TEST(CameraRaysTest, OrthographicRaysAreParallelAndSpreadOverTheViewWidth)
{
    CameraSettingsFields settings = thinLens({0, 0, 5}, {0, 0, 0}, 45);
    settings.orthographic = 1;
    settings.scale = 4.0f;
    const CameraRays rays = raysOf(settings, 8, 4);
    // The x values are the film's outer edges rather than pixel centres, so the two origins lie a
    // full view width of 4 apart. Row 2 of 4 is the vertical middle, which puts y at 0.
    const CameraRay left = rayAt(rays, 0.0f, 2.0f), right = rayAt(rays, 8.0f, 2.0f);
    expectNear(left.direction, {0, 0, -1});
    expectNear(right.direction, {0, 0, -1});
    expectNear(left.origin, {-2, 0, 5});
    expectNear(right.origin, {2, 0, 5});
}

TEST(CameraRaysTest, StereoLayoutsGiveEachEyeItsHalfAndConvergeOnTheFocalPlane)
{
    struct Case
    {
        int32_t output;
        float leftX, leftY, rightX, rightY;
    };
    // 40 × 20 film: the centre of each eye's image.
    const Case cases[] = {
        {KernelCamera::SIDE_BY_SIDE, 10, 10, 30, 10},
        {KernelCamera::OVER_UNDER, 20, 5, 20, 15},
    };
    for (const Case& c : cases)
    {
        CameraSettingsFields settings = thinLens({0, 0, 0}, {0, 0, -1}, 60);
        settings.stereoOutput = c.output;
        settings.stereoDist = 0.1f;
        settings.focalDepth = 3.0f;
        const CameraRays rays = raysOf(settings, 40, 20);
        // Both points are the centre of their own eye's image, so eyePoint maps them to the same
        // position, x = 20 and y = 10.
        const CameraRay left = rayAt(rays, c.leftX, c.leftY), right = rayAt(rays, c.rightX, c.rightY);
        EXPECT_EQ(left.eye, 0);
        EXPECT_EQ(right.eye, 1);
        // stereoDist is the distance between the eyes, so each one sits half of it, 0.05, from the
        // camera position.
        expectNear(left.origin, {-0.05f, 0, 0});
        expectNear(right.origin, {0.05f, 0, 0});
        // In the off-axis mode both centre rays must cross at the focal depth of 3. The division
        // by -direction.z turns that depth into a distance along the slightly turned ray.
        expectNear(pointOn(left, 3.0f / -left.direction.z), {0, 0, -3}, 1e-4f);
        expectNear(pointOn(right, 3.0f / -right.direction.z), {0, 0, -3}, 1e-4f);
    }
    // Each eye's half covers the whole field of view: the left edge of the right half looks as
    // far left as the film's left edge.
    CameraSettingsFields settings = thinLens({0, 0, 0}, {0, 0, -1}, 90);
    settings.stereoOutput = KernelCamera::SIDE_BY_SIDE;
    // Parallel eyes do not converge, so equal positions in the two halves must give equal
    // directions.
    settings.stereoMode = KernelCamera::PARALLEL;
    const CameraRays rays = raysOf(settings, 40, 20);
    // Column 20 is the first of the right half and maps back to x = 0, the same position that
    // column 0 has in the left half.
    expectNear(rayAt(rays, 20.0f, 10.0f).direction, rayAt(rays, 0.0f, 10.0f).direction);
    expectNear(rayAt(rays, 0.0f, 10.0f).direction, normalize({-1, 0, -1}));
}

TEST(CameraRaysTest, AnaglyphSamplesAlternateEyesWithTheirFilters)
{
    CameraSettingsFields settings = thinLens({0, 0, 0}, {0, 0, -1}, 60);
    settings.stereoOutput = KernelCamera::ANAGLYPHIC;
    settings.stereoDist = 0.2f;
    settings.leftFilter = {1, 0, 0};
    settings.rightFilter = {0, 0.5f, 1};
    const CameraRays rays = raysOf(settings, 16, 16);
    CameraSample sample;
    sample.filmX = sample.filmY = 8.0f;
    // The film point stays the same for both choices, so a difference in eye, origin or filter can
    // come only from eyeChoice.
    for (unsigned choice : {0u, 1u})
    {
        sample.eyeChoice = choice;
        const CameraRay ray = rays.ray(sample);
        EXPECT_EQ(ray.eye, int(choice));
        expectNear(ray.origin, {choice == 0 ? -0.1f : 0.1f, 0, 0});
        expectNear(ray.filter, choice == 0 ? Float3{1, 0, 0} : Float3{0, 0.5f, 1});
    }
}

TEST(CameraRaysTest, AMovingCameraIsTheOpenCameraAtShutterOpenAndTheCloseCameraAtClose)
{
    CameraSettingsFields moving = thinLens({0, 0, 0}, {0, 0, -1}, 60);
    moving.moving = 1;
    moving.positionClose = {2, 1, 0};
    moving.targetClose = {3, 1, -1};
    moving.upClose = {0, 1, 0};
    moving.fovClose = 30;
    // A camera at rest that holds the shutter-close values, so the moving camera can be compared
    // with it at time 1.
    CameraSettingsFields closed = thinLens({2, 1, 0}, {3, 1, -1}, 30);
    const CameraRays rays = raysOf(moving, 24, 16), open = raysOf(thinLens({0, 0, 0}, {0, 0, -1}, 60), 24, 16),
                     close = raysOf(closed, 24, 16);
    for (float x : {0.5f, 12.0f, 23.0f})
    {
        expectNear(rayAt(rays, x, 4.0f, 0.0f).direction, rayAt(open, x, 4.0f).direction);
        expectNear(rayAt(rays, x, 4.0f, 1.0f).direction, rayAt(close, x, 4.0f).direction);
        expectNear(rayAt(rays, x, 4.0f, 1.0f).origin, {2, 1, 0});
        // The position blends linearly, so a quarter of the way from (0, 0, 0) to (2, 1, 0) is
        // (0.5, 0.25, 0).
        expectNear(rayAt(rays, x, 4.0f, 0.25f).origin, {0.5f, 0.25f, 0});
    }
}

TEST(CameraRaysTest, PanoramicProjectionsLookWhereTheirAnglesSay)
{
    CameraSettingsFields settings = thinLens({1, 1, 1}, {1, 1, 0}, 360);
    settings.nodeType = NT_CAM_PANORAMIC;
    settings.fovy = 180;
    struct Case
    {
        int32_t mode;
        float fovy;
        float x, y;
        Float3 direction;
    };
    // 80 × 40 film looking down -z with +x to the right.
    const float diagonal = std::sqrt(0.5f);
    // The 80 columns span 360 degrees, so 20 columns are a quarter turn and column 0 lies half a
    // turn from the centre. In the spherical cases 40 rows span 180 degrees, so row 10 is 45
    // degrees above the horizon.
    const Case cases[] = {
        {0, 180, 40, 20, {0, 0, -1}},                // spherical centre
        {0, 180, 20, 20, {-1, 0, 0}},                // a quarter turn left
        {0, 180, 60, 20, {1, 0, 0}},                 // a quarter turn right
        {0, 180, 0, 20, {0, 0, 1}},                  // behind
        {0, 180, 40, 10, {0, diagonal, -diagonal}},  // 45 degrees up
        {1, 90, 40, 20, {0, 0, -1}},                 // cylindrical centre
        {1, 90, 60, 20, {1, 0, 0}},
    };
    // One settings object serves every case, so each must set both mode and fovy again; otherwise
    // a value would leak in from the case before.
    for (const Case& c : cases)
    {
        settings.cameraMode = c.mode;
        settings.fovy = c.fovy;
        const CameraRays rays = raysOf(settings, 80, 40);
        const CameraRay ray = rayAt(rays, c.x, c.y);
        expectNear(ray.origin, {1, 1, 1});
        expectNear(ray.direction, c.direction, 1e-5f);
    }
    // Cylindrical rows step evenly in height: with a 90-degree vertical view the top row looks
    // up at 45 degrees.
    settings.cameraMode = 1;
    settings.fovy = 90;
    expectNear(rayAt(raysOf(settings, 80, 40), 40, 0).direction, {0, diagonal, -diagonal});
}

TEST(CameraRaysTest, CubeMapFacesCoverTheSixAxes)
{
    CameraSettingsFields settings = thinLens({0, 0, 0}, {0, 0, -1}, 90);
    settings.nodeType = NT_CAM_PANORAMIC;
    settings.cameraMode = 2;
    // Six faces on a film 60 wide are 10 columns each, so the loop below samples x = 5, 15 and so
    // on up to 55, the middle of each face.
    const CameraRays rays = raysOf(settings, 60, 10);
    // Face centres of the six faces side by side, in the cube map's axes: x along -view, y up,
    // z along the right vector.
    const Float3 expected[6] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int face = 0; face < 6; ++face)
        expectNear(rayAt(rays, 5.0f + 10.0f * float(face), 5.0f).direction, expected[face]);
    // A single face fills the whole film; its corner looks along the cube's diagonal.
    settings.cameraMode = 3 + 4;
    // Mode 7 shows face 4, the cube's +z, which points along the right vector. At the film corner
    // the cube direction is (-1, 1, 1); its x runs against the view, so in world space it becomes
    // (1, 1, -1).
    const CameraRays single = raysOf(settings, 10, 10);
    expectNear(rayAt(single, 5.0f, 5.0f).direction, {1, 0, 0});
    expectNear(rayAt(single, 0.0f, 0.0f).direction, normalize({1, 1, -1}));
}

TEST(CameraRaysTest, PanoramicEyesSitBesideTheViewerAndMeetAtThePoles)
{
    CameraSettingsFields settings = thinLens({0, 0, 0}, {0, 0, -1}, 360);
    settings.nodeType = NT_CAM_PANORAMIC;
    settings.fovy = 180;
    settings.stereoOutput = KernelCamera::OVER_UNDER;
    settings.stereoDist = 0.2f;
    // Row 2 of the 80, used at the end, becomes row 4 of the left eye's stretched image, 9 degrees
    // from the pole. That is latitude 81, well past this cut-off.
    settings.stereoCutoffLatitude = 60;
    // Wider than high, so that the halves split by the height and the turn follows the width.
    const CameraRays rays = raysOf(settings, 120, 80);
    // Top half left eye, bottom half right eye; each half spans the full vertical view.
    const CameraRay left = rayAt(rays, 60, 20), right = rayAt(rays, 60, 60);
    // Rows 20 and 60 are the middle of their halves, so both eyes look along the horizon, where
    // the full eye distance applies.
    expectNear(left.direction, {0, 0, -1});
    expectNear(right.direction, {0, 0, -1});
    expectNear(left.origin, {-0.1f, 0, 0});
    expectNear(right.origin, {0.1f, 0, 0});
    // Looking right, the left eye sits in front of the viewer.
    expectNear(rayAt(rays, 90, 20).origin, {0, 0, -0.1f});
    expectNear(rayAt(rays, 90, 20).direction, {1, 0, 0});
    // Beyond the cut-off latitude both eyes are at the centre.
    expectNear(rayAt(rays, 60, 2).origin, {0, 0, 0});
}

TEST(CameraRaysTest, ProjectingAPointOfARayGivesBackItsFilmPoint)
{
    CameraSettingsFields perspective = thinLens({1, 2, 3}, {-2, 1, -4}, 55);
    // Copies the perspective camera, so the variants differ from it only in the fields changed
    // below.
    CameraSettingsFields orthographic = perspective;
    orthographic.orthographic = 1;
    orthographic.scale = 3.0f;
    CameraSettingsFields sideBySide = perspective;
    sideBySide.stereoOutput = KernelCamera::SIDE_BY_SIDE;
    sideBySide.stereoDist = 0.3f;
    CameraSettingsFields moving = perspective;
    moving.moving = 1;
    moving.positionClose = {1.5f, 2, 3};
    moving.targetClose = {-2, 1.5f, -4};
    moving.upClose = {0, 1, 0};
    moving.fovClose = 50;
    for (const CameraSettingsFields* settings : {&perspective, &orthographic, &sideBySide, &moving})
    {
        const CameraRays rays = raysOf(*settings, 40, 30);
        // The columns lie on both sides of the middle, 20, so the side-by-side camera is tested
        // with both eyes.
        for (float x : {0.25f, 13.5f, 27.0f, 39.75f})
            for (float time : {0.0f, 0.6f})
            {
                const CameraRay ray = rayAt(rays, x, 21.5f, time);
                float filmX, filmY;
                // The eye and the time must be those of the ray, since project cannot tell them
                // from the point. ASSERT_TRUE ends the test on failure, before the unset filmX and
                // filmY could be read.
                ASSERT_TRUE(rays.project(pointOn(ray, 5.0f), ray.eye, time, filmX, filmY));
                EXPECT_NEAR(filmX, x, 1e-3f);
                EXPECT_NEAR(filmY, 21.5f, 1e-3f);
            }
    }
    float filmX, filmY;
    // The view heads towards -z, and this point lies 7 units from the eye on the +z side.
    EXPECT_FALSE(raysOf(perspective, 40, 30).project({1, 2, 10}, 0, 0.0f, filmX, filmY)) << "behind the camera";
}

namespace cameraRaysTest {

// Every bit of a ray: the lanes must round exactly as the ray of one sample does, or the images
// of a render change.
void expectSameBits(const CameraRay& actual, const CameraRay& expected, const std::string& where)
{
    // Comparing bits tells 0.0 from -0.0, which == treats as equal, and lets two identical NaNs
    // match, which == never does.
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    const auto same = [&](const Float3& a, const Float3& b) {
        return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
    };
    EXPECT_TRUE(same(actual.origin, expected.origin)) << where;
    EXPECT_TRUE(same(actual.direction, expected.direction)) << where;
    EXPECT_TRUE(same(actual.filter, expected.filter)) << where;
    EXPECT_EQ(bits(actual.tMin), bits(expected.tMin)) << where;
    EXPECT_EQ(bits(actual.time), bits(expected.time)) << where;
    EXPECT_EQ(actual.eye, expected.eye) << where;
    EXPECT_EQ(actual.valid, expected.valid) << where;
}

} // namespace cameraRaysTest

TEST(CameraRaysTest, RaysSetUpTogetherAreTheRaysOfOneSampleToTheBit)
{
    const CameraSettingsFields plain = thinLens({0.3f, 1.2f, 4.1f}, {-0.2f, 0.5f, -1.0f}, 48);
    std::vector<std::pair<std::string, CameraSettingsFields>> cameras = {{"pinhole", plain}};
    // Each change starts from a fresh copy of plain, so the variants do not build on one another.
    auto variant = [&](const std::string& name, auto change) {
        CameraSettingsFields settings = plain;
        change(settings);
        cameras.emplace_back(name, settings);
    };
    variant("lens", [](CameraSettingsFields& s) {
        s.aperture = 0.15f;
        s.focalDepth = 3.7f;
    });
    // Edge 2.5 gives an exponent of 1 / 3.5, about 0.29, where the lens case above keeps edge 1
    // and an exponent of 0.5.
    variant("lens edge", [](CameraSettingsFields& s) {
        s.aperture = 0.15f;
        s.focalDepth = 3.7f;
        s.apertureEdge = 2.5f;
    });
    variant("wide lens", [](CameraSettingsFields& s) {
        s.aperture = 0.4f;
        s.focalDepth = 2.0f;
        s.apertureAspectRatio = 0.5f;
    });
    // Combines clipping with a lens because tMin depends on the direction after the lens point has
    // turned the ray.
    variant("near clip", [](CameraSettingsFields& s) {
        s.nearClipDepth = 1.3f;
        s.aperture = 0.1f;
        s.focalDepth = 5.0f;
    });
    variant("side by side", [](CameraSettingsFields& s) {
        s.stereoOutput = KernelCamera::SIDE_BY_SIDE;
        s.stereoDist = 0.2f;
        s.aperture = 0.1f;
        s.focalDepth = 4.0f;
    });
    // The first two groups mix eye choices and so take the one-by-one path; the third uses choice
    // 0 throughout and can run in the lanes.
    variant("anaglyph", [](CameraSettingsFields& s) {
        s.stereoOutput = KernelCamera::ANAGLYPHIC;
        s.stereoDist = 0.2f;
        s.leftFilter = {1, 0, 0};
        s.rightFilter = {0, 1, 1};
    });
    // Every sample gets eye 1, so the lanes must read the second resting view rather than the
    // first.
    variant("right eye", [](CameraSettingsFields& s) {
        s.stereoOutput = KernelCamera::RIGHT_EYE;
        s.stereoDist = 0.2f;
    });
    // The cameras the lanes leave to the ray of one sample.
    variant("orthographic", [](CameraSettingsFields& s) {
        s.orthographic = 1;
        s.scale = 3.0f;
        s.nearClipDepth = 0.5f;
    });
    variant("distortion", [](CameraSettingsFields& s) { s.distortion = 0.3f; });
    variant("moving", [](CameraSettingsFields& s) {
        s.moving = 1;
        s.positionClose = {0.8f, 1.2f, 4.0f};
        s.targetClose = {0, 0.5f, -1.0f};
        s.upClose = {0, 1, 0};
        s.fovClose = 40;
        s.aperture = 0.1f;
        s.focalDepth = 3.0f;
    });
    variant("panoramic", [](CameraSettingsFields& s) {
        s.nodeType = NT_CAM_PANORAMIC;
        s.fov = 360;
    });

    // Groups of film points, lens points, times and eye choices; the second group's points fall
    // in both halves of a side-by-side film, so its eyes differ within the group; the last holds
    // film points far outside the film and one that is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values follow the member order of CameraSample: film x and y, time, lens u and v, eye
    // choice. The huge and NaN film points lead to lengths that cannot be used, so the lens
    // cameras fall back to the view axis. The last sample's lensU of 1.5 tests the clamp to 1.
    const CameraSample groups[][CameraRays::together] = {
        {{0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0}, {12.3f, 7.9f, 0.3f, 0.1f, 0.9f, 1},
         {39.5f, 29.5f, 0.7f, 0.99f, 0.01f, 0}, {20.0f, 15.0f, 1.0f, 0.0f, 0.0f, 1}},
        {{3.0f, 4.0f, 0.2f, 0.7f, 0.25f, 0}, {33.0f, 4.0f, 0.4f, 0.3f, 0.75f, 0},
         {19.99f, 28.0f, 0.6f, 1.0f, 0.5f, 1}, {20.01f, 2.0f, 0.8f, 0.5f, 1.0f, 1}},
        {{-1e30f, 5.0f, 0.0f, 0.5f, 0.5f, 0}, {5.0f, 1e30f, 0.5f, 0.2f, 0.2f, 0}, {nan, 5.0f, 0.5f, 0.2f, 0.2f, 0},
         {20.0f, 15.0f, 0.5f, 1.5f, -0.5f, 0}},
    };
    for (const auto& [name, settings] : cameras)
    {
        const CameraRays rays = raysOf(settings, 40, 30);
        for (size_t g = 0; g < std::size(groups); ++g)
        {
            CameraRay together[CameraRays::together];
            // This overload passes pointers to its own array on to the other one, so a single call
            // covers both.
            rays.rays(groups[g], together);
            // The one-sample ray is the reference, and the label names camera, group and sample,
            // so a failure points to a single ray.
            for (unsigned i = 0; i < CameraRays::together; ++i)
                expectSameBits(together[i], rays.ray(groups[g][i]),
                               name + ", group " + std::to_string(g) + ", sample " + std::to_string(i));
        }
    }
}
