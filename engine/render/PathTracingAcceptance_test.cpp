// The path tracer judged by what a user sees: scenes built from nodes render through the render
// target on two stand-in devices, and the blended linear images are checked against closed forms
// (white furnace, irradiance under a rectangular light), against each other (passes against the
// beauty pass, direct lighting against path tracing, importance against uniform sampling of an
// environment) and against Cycles' image of the same OBJ scene.

#include "render/RenderEngineTestSupport.h"

#include <ImfArray.h>
#include <ImfRgbaFile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cuda/CudaRenderThread.h"
#include "geometry/scene/PolygonLightingTestSupport.h"
#include "image/RenderPassIdSet.h"
#include "nodes/AttributeIds.h"
#include "nodetypes/GeometryTestSupport.h"

namespace pathTracingAcceptanceTest
{
using namespace renderEngineTest;
using Vec3f = Zizuza::Vec3<float>;

// Rec. 709 luminance of linear RGB.
double luminanceOf(const float* rgb) { return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]; }

// A blended pass in linear floats, top row first.
struct LinearImage
{
    unsigned width = 0, height = 0;
    std::vector<float> rgba;
    float samples = 0;

    bool empty() const { return rgba.empty(); }
    const float* pixel(unsigned x, unsigned y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
    double luminance(unsigned x, unsigned y) const { return luminanceOf(pixel(x, y)); }
    // The mean of one channel (3: luminance) over [x0, x1) × [y0, y1).
    double mean(unsigned x0, unsigned y0, unsigned x1, unsigned y1, int channel = 3) const
    {
        double sum = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = x0; x < x1; ++x)
                sum += channel == 3 ? luminance(x, y) : pixel(x, y)[channel];
        return sum / (double(x1 - x0) * (y1 - y0));
    }
    double meanLuminance() const { return mean(0, 0, width, height); }
    // The standard error of meanLuminance, from the spread of the pixels' luminances.
    double standardErrorOfMeanLuminance() const
    {
        const double average = meanLuminance();
        double squares = 0;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                squares += (luminance(x, y) - average) * (luminance(x, y) - average);
        const double pixels = double(width) * height;
        return std::sqrt(squares / (pixels - 1) / pixels);
    }
};

// Whole renders of scenes built here: the fixture's box and info kernel give way to the scene's
// geometry, a path tracing (or direct lighting) kernel and the scene's environment.
class PathTracingAcceptance : public RenderEngineTest
{
protected:
    Node* add(NodeType type) { return scene().createNode(type, 0, "", false, true, {0, 0}); }

    // A new node of the type owned by the pin, and a value node's value set as a user sets it.
    static Node* put(Node& node, PinId pin, NodeType type)
    {
        return node.pin(pin).createNode(type, 0, "", false, true, {0, 0});
    }
    static void setValue(Node& valueNode, const std::function<void(AttributeValue&)>& change)
    {
        AttributeValue value(valueNode.attributes().valueById(A_VALUE));
        change(value);
        valueNode.setAttrValue(A_VALUE, value, 2);
    }
    static void setColour(Node& valueNode, float r, float g, float b)
    {
        setValue(valueNode, [=](AttributeValue& value) { value.setFloat3({r, g, b}); });
    }
    static void setFloat(Node& valueNode, float v)
    {
        const bool triple = valueNode.type() == NT_FLOAT;
        setValue(valueNode, [=](AttributeValue& value) {
            if (triple)
                value.setFloat3({v, v, v});
            else
                value.setFloat(v);
        });
    }

    // A mesh of polygons with one material.
    Node* polygonMesh(const std::vector<Vec3f>& vertices, const std::vector<int>& perPoly,
                      const std::vector<int>& indices, Node* material)
    {
        Node* node = add(NT_GEO_MESH);
        sceneNodesTest::setPolygons(*node, vertices, perPoly, indices);
        for (NodePin* pin : node->dynamicPinList())
            if (pin->type() == PT_MATERIAL)
                pin->connectTo(material, 2);
        return node;
    }

    // An axis-aligned rectangle at height z over [x0, x1] × [y0, y1]; its front faces +z, or -z
    // when it faces down.
    Node* rectangle(float x0, float y0, float x1, float y1, float z, Node* material, bool facingDown = false)
    {
        const std::vector<int> order = facingDown ? std::vector<int>{0, 3, 2, 1} : std::vector<int>{0, 1, 2, 3};
        return polygonMesh({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {4}, order, material);
    }

    // A sphere of flat faces around the origin: no face shares a vertex, so each shades with its
    // own normal and no bounce is tilted below the face it leaves.
    Node* facetedSphere(float radius, Node* material, int rings, int segments)
    {
        auto point = [&](int ring, int segment) {
            const double theta = M_PI * ring / rings, phi = 2.0 * M_PI * (segment % segments) / segments;
            return Vec3f{float(radius * std::sin(theta) * std::cos(phi)), float(radius * std::cos(theta)),
                         float(radius * std::sin(theta) * std::sin(phi))};
        };
        std::vector<Vec3f> vertices;
        std::vector<int> perPoly, indices;
        auto face = [&](const std::vector<Vec3f>& corners) {
            perPoly.push_back(int(corners.size()));
            for (const Vec3f& corner : corners)
            {
                indices.push_back(int(vertices.size()));
                vertices.push_back(corner);
            }
        };
        for (int s = 0; s < segments; ++s)
        {
            face({point(0, 0), point(1, s + 1), point(1, s)});
            for (int ring = 1; ring + 1 < rings; ++ring)
                face({point(ring, s), point(ring, s + 1), point(ring + 1, s + 1), point(ring + 1, s)});
            face({point(rings, 0), point(rings - 1, s), point(rings - 1, s + 1)});
        }
        return polygonMesh(vertices, perPoly, indices, material);
    }

    Node* diffuse(float albedo)
    {
        Node* material = add(NT_MAT_DIFFUSE);
        setColour(*put(*material, P_DIFFUSE, NT_TEX_RGB), albedo, albedo, albedo);
        return material;
    }

    // A black diffuse surface that emits as a black body of that power.
    Node* emitter(float power)
    {
        Node* material = diffuse(0.0f);
        Node* emission = put(*material, P_EMISSION, NT_EMIS_BLACKBODY);
        setFloat(*emission->pin(P_POWER).connectedItem(), power);
        return material;
    }

    Node* group(const std::vector<Node*>& inputs)
    {
        Node* node = add(NT_GEO_GROUP);
        geometryTest::setInt(*node, A_PIN_COUNT, int(inputs.size()));
        node->evaluate(false);
        for (size_t i = 0; i < inputs.size(); ++i)
            node->dynamicPinList()[i]->connectTo(inputs[i], 2);
        return node;
    }

    void useGeometry(Node* geometry) { renderTargetNode->pin(P_MESH).connectTo(geometry, 2); }

    // A kernel of that type in place of the info kernel; filter size 1 is a box of one pixel.
    Node* useKernel(NodeType type, int samples)
    {
        kernel = put(*renderTargetNode, P_KERNEL, type);
        kernel->pin(P_MAX_SAMPLES).writeInt(samples, 2);
        kernel->pin(P_FILTERSIZE).writeFloat(1.0f, 2);
        return kernel;
    }

    Node* environment() { return renderTargetNode->pin(P_ENVIRONMENT).connectedItem(); }

    void useColourEnvironment(float r, float g, float b)
    {
        setColour(*put(*environment(), P_TEXTURE, NT_TEX_RGB), r, g, b);
        environment()->pin(P_POWER).writeFloat(1.0f, 2);
    }

    // An HDR image (RGBA floats, rows bottom-up) in spherical projection around the scene.
    void useImageEnvironment(int imageWidth, int imageHeight, const std::vector<float>& rgba)
    {
        Node* image = put(*environment(), P_TEXTURE, NT_TEX_IMAGE);
        put(*image, P_PROJECTION, NT_PROJ_SPHERICAL);
        setFloat(*image->pin(P_GAMMA).connectedItem(), 1.0f);
        AttributeContainer& values = image->attributes();
        values.valueById(A_BUFFER).setByteArray(ConstRefArray<unsigned char>::copyOf(
            reinterpret_cast<const unsigned char*>(rgba.data()), rgba.size() * sizeof(float)));
        values.valueById(A_SIZE).setInt2({imageWidth, imageHeight});
        values.valueById(A_TYPE).setInt(HDR_RGBA);
        image->evaluate(false);
        environment()->pin(P_POWER).writeFloat(1.0f, 2);
    }

    void useCamera(const Vec3f& position, const Vec3f& target, const Vec3f& up, float horizontalFov, int filmWidth,
                   int filmHeight)
    {
        camera->pin(P_POSITION).writeFloat3(position, 2);
        camera->pin(P_TARGET).writeFloat3(target, 2);
        camera->pin(P_UP).writeFloat3(up, 2);
        camera->pin(P_FOV).writeFloat(horizontalFov, 2);
        renderTargetNode->pin(P_RESOLUTION).writeInt2({filmWidth, filmHeight}, 2);
    }

    void enablePass(PinId pin) { renderTargetNode->pin(P_RENDER_PASSES).connectedItem()->pin(pin).writeBool(true, 2); }

    // Renders the edits made so far until the blended beauty pass has the kernel's samples.
    bool renderToEnd(int milliseconds = 300000)
    {
        ChangeManager::update();
        RenderTarget& target = existingTarget != nullptr ? *existingTarget : startRender();
        const float samples = float(kernel->pin(P_MAX_SAMPLES).readInt());
        const bool finished = pumpUntil(
            [&] {
                const PassImage image = blendedPass(target);
                return !image.empty() && image.changeLevel == target.currentChangeLevel() && image.samples >= samples;
            },
            milliseconds);
        const PassImage last = blendedPass(target);
        EXPECT_TRUE(finished) << "the render did not reach " << samples << " samples in time: the blended pass has "
                              << last.samples << " at change level " << last.changeLevel << " of "
                              << target.currentChangeLevel();
        return finished;
    }

    // A pass of the finished render as linear RGBA floats.
    LinearImage readPass(RenderPassId pass)
    {
        LinearImage linear;
        RenderResult result;
        if (existingTarget == nullptr ||
            !existingTarget->loadHdrResult(pass, CudaRenderThread::HDR_TONEMAP_LINEAR, result))
        {
            ADD_FAILURE() << "no linear result of pass " << pass;
            return linear;
        }
        EXPECT_EQ(result.type(), HDR_RGBA);
        linear.width = result.width();
        linear.height = result.height();
        linear.samples = result.weight();
        for (unsigned y = 0; y < linear.height; ++y)
        {
            const auto* row = reinterpret_cast<const float*>(result.pixels() + size_t(y) * result.pitch());
            linear.rgba.insert(linear.rgba.end(), row, row + size_t(linear.width) * 4);
        }
        return linear;
    }

    LinearImage render(RenderPassId pass = RENDER_PASS_BEAUTY)
    {
        return renderToEnd() ? readPass(pass) : LinearImage{};
    }
};

} // namespace pathTracingAcceptanceTest

using namespace pathTracingAcceptanceTest;

TEST_F(PathTracingAcceptance, ADiffuseSphereInAWhiteFurnaceVanishesAtAlbedoOneAndHalvesAtAlbedoHalf)
{
    const struct
    {
        float albedo;
    } cases[] = {{1.0f}, {0.5f}};
    useColourEnvironment(1.0f, 1.0f, 1.0f);
    // The wavelengths each sample draws leave noise even on the bare environment: enough samples
    // keep every pixel well inside the tolerance for any seed.
    useKernel(NT_KERN_PATHTRACING, 8192);
    useCamera({0, 0, 6}, {0, 0, 0}, {0, 1, 0}, 30.0f, 16, 16);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "albedo " << c.albedo);
        useGeometry(facetedSphere(1.0f, diffuse(c.albedo), 24, 48));
        const LinearImage image = render();
        ASSERT_FALSE(image.empty());
        // The sphere covers a disc of tan(asin(1/6)) / tan(15°) = 0.63 of half the film; pixels on
        // its rim mix sphere and environment.
        auto distance = [&](unsigned x, unsigned y) {
            return std::hypot(x + 0.5 - image.width / 2.0, y + 0.5 - image.height / 2.0) / image.width;
        };
        std::vector<std::array<unsigned, 2>> sphere, background;
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x)
            {
                if (distance(x, y) < 0.28)
                    sphere.push_back({x, y});
                else if (distance(x, y) > 0.36)
                    background.push_back({x, y});
            }
        ASSERT_GT(sphere.size(), 40u);
        double environment = 0;
        for (const auto& p : background)
            environment += image.luminance(p[0], p[1]) / double(background.size());
        EXPECT_NEAR(environment, 1.0, 0.005) << "a white environment of power 1 shows as 1";
        for (const auto& p : background)
            EXPECT_NEAR(image.luminance(p[0], p[1]), environment, 0.005 * environment) << p[0] << ", " << p[1];
        for (const auto& p : sphere)
            EXPECT_NEAR(image.luminance(p[0], p[1]), c.albedo * environment, 0.005 * c.albedo * environment)
                << "sphere pixel " << p[0] << ", " << p[1];
    }
}

TEST_F(PathTracingAcceptance, ADiffusePlaneUnderARectangularLightHasTheClosedFormIrradianceAtItsCentre)
{
    // A 2 × 1 light facing down 1 above a large plane; nothing else lights the scene.
    const float width = 2.0f, depth = 1.0f, height = 1.0f, albedo = 0.8f;
    useColourEnvironment(0, 0, 0);
    useGeometry(group({rectangle(-width / 2, -depth / 2, width / 2, depth / 2, height, emitter(100.0f), true),
                       rectangle(-20, -20, 20, 20, 0, diffuse(albedo))}));
    useKernel(NT_KERN_PATHTRACING, 512);
    // Narrow views from between the two: up at the light's centre, down at the plane's.
    useCamera({0, 0, 0.5f}, {0, 0, 1}, {0, 1, 0}, 2.0f, 8, 8);
    const double radiance = render().meanLuminance();
    ASSERT_GT(radiance, 0.0);
    useCamera({0, 0, 0.5f}, {0, 0, 0}, {0, 1, 0}, 2.0f, 8, 8);
    const double reflected = render().meanLuminance();
    // A Lambertian plane reflects albedo / π of its irradiance.
    const double expected =
        albedo / M_PI * sceneNodesTest::rectangleIrradianceAtCentre(width, depth, height) * radiance;
    EXPECT_NEAR(reflected / expected, 1.0, 0.01);
}

// Inside a closed room whose walls all reflect a share a of the light and emit radiance 1, the
// radiance is the same everywhere: 1 + a + a² + ... = 1 / (1 - a). Most of it comes after the
// third bounce, where Russian roulette ends paths: only a path tracer that reweights the paths it
// keeps reaches the sum.
// The walls are lit by sampling points on them, and where two walls meet a point and the light
// point it picks can be as close as they like: the estimate's variance is unbounded, and now and
// then one bright sample carries a render's mean past a fixed margin (3 of 400 renders at albedo
// 0.8, one of them 20% over). Such a sample spreads the pixels as much as it moves their mean,
// so the margin widens to a few standard errors of this render's own mean when those exceed it.
TEST_F(PathTracingAcceptance, AClosedRoomOfGlowingWallsReachesTheWholeSeriesOfItsBounces)
{
    useColourEnvironment(0, 0, 0);
    // The faces of the cube [-1, 1]³, each facing in.
    const std::vector<Vec3f> corners = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<int> inward = {0, 1, 2, 3, 4, 7, 6, 5, 0, 4, 5, 1, 3, 2, 6, 7, 0, 3, 7, 4, 1, 5, 6, 2};
    // The brighter room is noisier: its paths are long.
    for (const auto& [albedo, tolerance] : {std::pair<float, double>{0.5f, 0.015}, {0.8f, 0.03}})
    {
        SCOPED_TRACE(::testing::Message() << "albedo " << albedo);
        // Surface brightness 7 is radiance 1.
        Node* wall = diffuse(albedo);
        Node* glow = put(*wall, P_EMISSION, NT_EMIS_TEXTURE);
        setColour(*put(*glow, P_TEX_OR_EFF, NT_TEX_RGB), 1.0f, 1.0f, 1.0f);
        setFloat(*glow->pin(P_POWER).connectedItem(), 7.0f);
        glow->pin(P_SURFACE_BRIGHTNESS).writeBool(true, 2);
        useGeometry(polygonMesh(corners, {4, 4, 4, 4, 4, 4}, inward, wall));
        useKernel(NT_KERN_PATHTRACING, 2048);
        // Deep enough that the series is whole: 0.8^200 is nothing.
        kernel->pin(P_MAX_DIFFUSEDEPTH).writeInt(200, 2);
        useCamera({0, 0, 0}, {1, 0.2f, 0.1f}, {0, 0, 1}, 60.0f, 8, 8);
        const LinearImage image = render();
        ASSERT_FALSE(image.empty());
        const double standardError = image.standardErrorOfMeanLuminance();
        EXPECT_NEAR(image.meanLuminance(), 1.0 / (1.0 - albedo),
                    std::max(tolerance / (1.0 - albedo), 4.0 * standardError))
            << "standard error of the mean " << standardError;
    }
}

TEST_F(PathTracingAcceptance, TheBeautyGroupPassesAddUpToTheBeautyPass)
{
    const struct
    {
        RenderPassId id;
        PinId pin;
    } beautyGroup[] = {
        {RENDER_PASS_EMIT, P_RENDER_PASS_EMIT},
        {RENDER_PASS_ENVIRONMENT, P_RENDER_PASS_ENVIRONMENT},
        {RENDER_PASS_DIFFUSE_DIRECT, P_RENDER_PASS_DIFFUSE_DIRECT},
        {RENDER_PASS_DIFFUSE_INDIRECT, P_RENDER_PASS_DIFFUSE_INDIRECT},
        {RENDER_PASS_REFLECTION_DIRECT, P_RENDER_PASS_REFLECTION_DIRECT},
        {RENDER_PASS_REFLECTION_INDIRECT, P_RENDER_PASS_REFLECTION_INDIRECT},
        {RENDER_PASS_REFRACTION, P_RENDER_PASS_REFRACTION},
        {RENDER_PASS_TRANSMISSION, P_RENDER_PASS_TRANSMISSION},
        {RENDER_PASS_SSS, P_RENDER_PASS_SSS},
    };
    for (const auto& pass : beautyGroup)
        enablePass(pass.pin);
    useColourEnvironment(0.3f, 0.4f, 0.5f);
    useGeometry(group({rectangle(-1, -1, 1, 1, 3, emitter(50.0f), true), rectangle(-10, -10, 10, 10, -1, diffuse(0.6f)),
                       facetedSphere(1.0f, diffuse(0.4f), 12, 24)}));
    useKernel(NT_KERN_PATHTRACING, 16);
    useCamera({0.5f, -6, 4}, {0, 0, -0.5f}, {0, 0, 1}, 60.0f, 24, 24);
    const LinearImage beauty = render();
    ASSERT_FALSE(beauty.empty());
    std::vector<LinearImage> parts;
    for (const auto& pass : beautyGroup)
    {
        parts.push_back(readPass(pass.id));
        ASSERT_EQ(parts.back().rgba.size(), beauty.rgba.size()) << "pass " << pass.id;
    }
    for (unsigned y = 0; y < beauty.height; ++y)
        for (unsigned x = 0; x < beauty.width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                double sum = 0;
                for (const LinearImage& part : parts)
                    sum += part.pixel(x, y)[c];
                const double whole = beauty.pixel(x, y)[c];
                ASSERT_NEAR(sum, whole, 1e-4 * std::fabs(whole) + 1e-6) << "pixel " << x << ", " << y;
            }
    // The scene shows the environment and both kinds of diffuse lighting (the light faces away).
    for (size_t part : {1u, 2u, 3u})
        EXPECT_GT(parts[part].meanLuminance(), 0.0) << "pass " << beautyGroup[part].id;
}

TEST_F(PathTracingAcceptance, DirectLightingEqualsPathTracingOnADirectlyLitScene)
{
    // A black light over a plane that cannot see itself: all light reaches the plane directly.
    useColourEnvironment(0, 0, 0);
    useGeometry(group(
        {rectangle(-1, -0.5f, 1, 0.5f, 1.5f, emitter(40.0f), true), rectangle(-5, -5, 5, 5, 0, diffuse(0.6f))}));
    useCamera({0, -2.0f, 1.0f}, {0, 0, 0}, {0, 0, 1}, 70.0f, 12, 12);
    useKernel(NT_KERN_DIRECTLIGHTING, 256);
    const LinearImage direct = render();
    useKernel(NT_KERN_PATHTRACING, 256);
    const LinearImage traced = render();
    ASSERT_FALSE(direct.empty());
    ASSERT_FALSE(traced.empty());
    ASSERT_GT(traced.meanLuminance(), 0.0);
    EXPECT_NEAR(direct.meanLuminance() / traced.meanLuminance(), 1.0, 0.015);
    // Each render draws its own seed: their pixels differ by noise, their quarters by little.
    const unsigned w = traced.width / 2, h = traced.height / 2;
    for (unsigned quarter = 0; quarter < 4; ++quarter)
    {
        const unsigned x0 = (quarter % 2) * w, y0 = (quarter / 2) * h;
        EXPECT_NEAR(direct.mean(x0, y0, x0 + w, y0 + h) / traced.mean(x0, y0, x0 + w, y0 + h), 1.0, 0.05)
            << "quarter " << quarter;
    }
}

TEST_F(PathTracingAcceptance, ImportanceSamplingABrightEnvironmentSpotBeatsUniformSampling)
{
    // A dim HDR environment with a small bright sun high up, over an upward-facing plane.
    const int imageWidth = 32, imageHeight = 16;
    std::vector<float> rgba(size_t(imageWidth) * imageHeight * 4, 0.05f);
    for (int y = 12; y < 14; ++y)
        for (int x = 10; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                rgba[(size_t(y) * imageWidth + x) * 4 + size_t(c)] = 2000.0f;
    useImageEnvironment(imageWidth, imageHeight, rgba);
    useGeometry(rectangle(-5, -5, 5, 5, 0, diffuse(0.5f)));
    useKernel(NT_KERN_PATHTRACING, 16);
    useCamera({0, 0, 2}, {0, 0, 0}, {0, 1, 0}, 20.0f, 16, 16);
    struct Estimate
    {
        double mean = 0, variance = 0;
    };
    auto estimate = [&](bool importanceSampling) {
        environment()->pin(P_IMPORTANCE_SAMPLING).writeBool(importanceSampling, 2);
        const LinearImage image = render();
        Estimate e;
        if (image.empty())
            return e;
        e.mean = image.meanLuminance();
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x)
                e.variance += std::pow(image.luminance(x, y) - e.mean, 2);
        e.variance /= double(image.width) * image.height;
        return e;
    };
    const Estimate importance = estimate(true);
    const Estimate uniform = estimate(false);
    ASSERT_GT(importance.mean, 0.0);
    EXPECT_LT(importance.variance * 4.0, uniform.variance) << "pixel variance with the table and without";
    EXPECT_NEAR(uniform.mean / importance.mean, 1.0, 0.5) << "both estimate the same light";
}

TEST_F(PathTracingAcceptance, AFullHdWindowAtMediumPriorityLaunchesThreeBandsOfSixColumnsOnEveryDevice)
{
    // Camera rays that all leave a dark scene: the launches, not the shading, take the time.
    useColourEnvironment(0, 0, 0);
    useGeometry(rectangle(100, 100, 101, 101, -100, diffuse(0.5f)));
    useKernel(NT_KERN_PATHTRACING, 2);
    useCamera({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 40.0f, 1920, 1080);
    RenderEngine::instance()->setRenderPriority(RenderEngine::PRIORITY_MEDIUM);
    cudaStandIn::clearLogs();
    ASSERT_TRUE(renderToEnd());
    // 240 x 68 blocks of 8 x 16 pixels at most 1024 blocks a launch: bands of 22, 23 and 23 block
    // rows, each in six columns of 40 blocks.
    std::vector<std::array<unsigned, 4>> band;
    for (unsigned rows : {22u, 23u, 23u})
        for (int column = 0; column < 6; ++column)
            band.push_back({40, rows, 8, 16});
    std::vector<std::vector<std::array<unsigned, 4>>> perDevice(2);
    for (const cudaStandIn::LaunchRecord& launch : cudaStandIn::launchLog())
        if (launch.kernel == "do_pathtracing")
        {
            ASSERT_LT(size_t(launch.device), perDevice.size());
            perDevice[size_t(launch.device)].push_back(
                {launch.grid[0], launch.grid[1], launch.block[0], launch.block[1]});
        }
    size_t batches = 0;
    for (const auto& shapes : perDevice)
    {
        ASSERT_EQ(shapes.size() % band.size(), 0u);
        for (size_t start = 0; start < shapes.size(); start += band.size(), ++batches)
        {
            const std::vector<std::array<unsigned, 4>> batch(shapes.begin() + std::ptrdiff_t(start),
                                                             shapes.begin() + std::ptrdiff_t(start + band.size()));
            EXPECT_EQ(batch, band);
        }
    }
    EXPECT_GE(batches, 2u) << "one batch per sample";
}

// The OBJ scene, camera and Cycles image of testdata/reference (made by its make_reference.py with
// Blender 3.4.1; the camera below is its camera.json: OBJ coordinates, horizontal field of view).
TEST_F(PathTracingAcceptance, TheReferenceSceneMatchesCyclesInEveryTileOf32By32)
{
    const std::string folder = std::string(ZIZUZA_RENDER_TEST_DATA) + "/reference/";
    Imf::RgbaInputFile file((folder + "cycles.exr").c_str());
    const Imath::Box2i window = file.dataWindow();
    const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 128);
    Imf::Array2D<Imf::Rgba> cycles(height, width);
    file.setFrameBuffer(&cycles[0][0] - window.min.x - window.min.y * width, 1, size_t(width));
    file.readPixels(window.min.y, window.max.y);

    AttributeValue path(mesh->attributes().valueById(A_FILENAME));
    path.setString((folder + "scene.obj").c_str());
    mesh->setAttrValue(A_FILENAME, path, 2);
    // A uniform white sky of power 1, and every diffuse bounce Cycles takes (16, unclamped).
    useColourEnvironment(1.0f, 1.0f, 1.0f);
    useKernel(NT_KERN_PATHTRACING, 64);
    kernel->pin(P_MAX_DIFFUSEDEPTH).writeInt(16, 2);
    kernel->pin(P_MAX_GLOSSYDEPTH).writeInt(16, 2);
    useCamera({3.4f, 1.6f, 3.8f}, {0.0f, 0.6f, -0.2f}, {0, 1, 0}, 50.0f, width, height);
    const LinearImage ours = render();
    ASSERT_EQ(ours.width, unsigned(width));
    ASSERT_EQ(ours.height, unsigned(height));
    constexpr int tile = 32;
    for (int ty = 0; ty < height / tile; ++ty)
        for (int tx = 0; tx < width / tile; ++tx)
        {
            double reference[3] = {0, 0, 0};
            for (int y = ty * tile; y < (ty + 1) * tile; ++y)
                for (int x = tx * tile; x < (tx + 1) * tile; ++x)
                {
                    reference[0] += float(cycles[y][x].r);
                    reference[1] += float(cycles[y][x].g);
                    reference[2] += float(cycles[y][x].b);
                }
            for (int c = 0; c < 3; ++c)
            {
                const double mine = ours.mean(unsigned(tx * tile), unsigned(ty * tile), unsigned((tx + 1) * tile),
                                              unsigned((ty + 1) * tile), c);
                const double theirs = reference[c] / (tile * tile);
                EXPECT_NEAR(mine / theirs, 1.0, 0.03) << "tile " << tx << ", " << ty << " channel " << c << ": ours "
                                                       << mine << ", Cycles " << theirs;
            }
        }
}
