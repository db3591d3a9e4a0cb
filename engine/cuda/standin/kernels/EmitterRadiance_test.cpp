// What a camera sees of the scene's lights, rendered by the path tracing kernel against the
// closed forms: an emitter of total power P and area A shows the radiance P / (π A) from every
// direction in front of it and nothing behind; with "surface brightness" its power is the
// brightness itself, area apart (P / 7); an environment image shows the pixel its spherical
// projection puts in each direction. Radiances are measured against a white environment of power
// 1, which shows radiance 1.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cuda/standin/kernels/PathTraceTestSupport.h"
#include "image/RenderPassIdSet.h"

namespace emitterRadianceTest
{
using pathTraceTest::CameraView;
using pathTraceTest::pathTracingSettings;

class EmitterRadianceTest : public pathTraceTest::PathTraceSceneTest
{
protected:
    // A white texture emission of that power on a black diffuse material.
    Node* textureEmitter(float power, bool surfaceBrightness)
    {
        Node* material = diffuse(0, 0, 0);
        Node* emission = put(*material, P_EMISSION, NT_EMIS_TEXTURE);
        setColour(*put(*emission, P_TEX_OR_EFF, NT_TEX_RGB), 1, 1, 1);
        setFloat(*held(*emission, P_POWER), power);
        emission->pin(P_SURFACE_BRIGHTNESS).writeBool(surfaceBrightness, 0);
        return material;
    }

    // The mean luminance of a narrow view from `from` to the origin.
    double seen(const Vec3f& from, int batches, float fov)
    {
        CameraView view;
        view.position = from;
        view.target = {0, 0, 0};
        view.up = std::fabs(from.y) > 0.9f * std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z)
                      ? Vec3f{0, 0, 1}
                      : Vec3f{0, 1, 0};
        view.fov = fov;
        view.width = view.height = 4;
        double luminance = 0;
        onDevice([&] {
            prepare(view, renderDeviceTest::passSet({RENDER_PASS_BEAUTY}));
            render(pathTracingSettings(), view, batches);
            luminance = read(RENDER_PASS_BEAUTY, view).meanLuminance();
        });
        return luminance;
    }

    // A black patch out of every view: a scene needs geometry.
    Node* farAside() { return rectangle(100, 100, 101, 101, 0, diffuse(0, 0, 0)); }

    // The luminance a white environment of power 1 shows: the unit of radiance on the film.
    double unitRadiance()
    {
        compile(group({farAside()}), colourEnvironment(1, 1, 1));
        return seen({0, 0, 3}, 16, 1.0f);
    }
};

TEST_F(EmitterRadianceTest, AnEmitterShowsItsPowerOverPiTimesItsAreaOrItsSurfaceBrightnessFromEveryFrontDirection)
{
    const double unit = unitRadiance();
    ASSERT_GT(unit, 0.0);
    struct Case
    {
        float width, depth, power;
        bool surfaceBrightness;
    };
    const Case cases[] = {
        {2.0f, 1.0f, 10.0f, false},
        {0.5f, 0.5f, 3.0f, false},
        {2.0f, 1.0f, 14.0f, true},
        {0.5f, 0.5f, 3.5f, true},
    };
    // From along the normal, at 45° and at 70° around different azimuths, and from behind.
    struct View
    {
        double theta, phi;
    };
    const View views[] = {{0, 0}, {45, 0}, {45, 120}, {70, 250}, {180, 0}, {130, 60}};
    for (const Case& c : cases)
    {
        compile(group({rectangle(-c.width / 2, -c.depth / 2, c.width / 2, c.depth / 2, 0, textureEmitter(c.power, c.surfaceBrightness))}),
                nullptr);
        const double expected = c.surfaceBrightness ? c.power / 7.0 : c.power / (M_PI * c.width * c.depth);
        for (const View& v : views)
        {
            const double t = v.theta * M_PI / 180.0, p = v.phi * M_PI / 180.0;
            // Close enough that the narrow view sees the light only.
            const float distance = 0.2f;
            const Vec3f from{float(distance * std::sin(t) * std::cos(p)), float(distance * std::sin(t) * std::sin(p)),
                             float(distance * std::cos(t))};
            const double radiance = seen(from, 16, 1.0f) / unit;
            const std::string what = std::to_string(c.width) + " × " + std::to_string(c.depth) + ", power " +
                                     std::to_string(c.power) + (c.surfaceBrightness ? " (surface brightness)" : "") +
                                     ", seen from " + std::to_string(v.theta) + "°";
            if (v.theta < 90.0)
                EXPECT_NEAR(radiance, expected, 0.025 * expected) << what;
            else
                EXPECT_EQ(radiance, 0.0) << what;
        }
    }
}

float greyOf(int x, int y) { return float(1 + (x + 3 * y) % 8); }

TEST_F(EmitterRadianceTest, AnEnvironmentImageShowsThePixelItsSphericalProjectionPutsInEachDirection)
{
    const double unit = unitRadiance();
    ASSERT_GT(unit, 0.0);
    // 8 × 4 pixels of greys, rows bottom-up, that differ from each neighbour by an eighth or more.
    constexpr int width = 8, height = 4;
    std::vector<float> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float grey = greyOf(x, y);
            rgba.insert(rgba.end(), {grey, grey, grey, 1.0f});
        }
    compile(group({farAside()}), imageEnvironment(width, height, rgba));
    // Directions to the centres of pixels: u = 1/2 + atan2(x, z) / 2π across, v = 1/2 + asin(y) / π
    // up, y being up.
    struct Pixel
    {
        int x, y;
    };
    const Pixel pixels[] = {{0, 0}, {3, 1}, {4, 2}, {7, 3}, {1, 2}, {6, 1}, {5, 0}, {2, 3}};
    for (const Pixel& pixel : pixels)
    {
        const double u = (pixel.x + 0.5) / width, v = (pixel.y + 0.5) / height;
        const double around = (u - 0.5) * 2.0 * M_PI, elevation = (v - 0.5) * M_PI;
        const Vec3f direction{float(std::cos(elevation) * std::sin(around)), float(std::sin(elevation)),
                              float(std::cos(elevation) * std::cos(around))};
        // The camera stands opposite the direction and looks through the origin towards it.
        const double radiance = seen({-direction.x, -direction.y, -direction.z}, 16, 0.2f) / unit;
        EXPECT_NEAR(radiance, greyOf(pixel.x, pixel.y), 0.03 * greyOf(pixel.x, pixel.y))
            << "pixel (" << pixel.x << ", " << pixel.y << ")";
    }
}

} // namespace emitterRadianceTest
