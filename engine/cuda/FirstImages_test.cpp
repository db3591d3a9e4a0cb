// First images: OBJ test models go through the scene graph, the shader system and the scene
// compile, are uploaded into a render device as a render thread applies a snapshot, and the info
// kernels render them on the stand-in driver. Every pixel is checked against a brute-force
// intersection of every triangle, computed here with an independent pinhole camera in double
// precision; the images are also written as PNG files to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/FileName.h"
#include "base/ResourceData.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/SceneDeviceTestSupport.h"
#include "cuda/SceneUploadTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraphTest.h"
#include "image/FreeImageConversion.h"
#include "image/RenderPassCatalogue.h"
#include "image/RenderPassIdSet.h"
#include "render/CameraSettingsData.h"
#include "render/KernelCamera.h"
#include "render/KernelSettingsData.h"
#include "cuda/RenderPassBuffers.h"

namespace firstImagesTest
{
struct Vec3d
{
    double x = 0, y = 0, z = 0;
};

Vec3d operator+(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d operator-(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d operator*(double s, const Vec3d& v) { return {s * v.x, s * v.y, s * v.z}; }
double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3d normalized(const Vec3d& v) { return (1.0 / std::sqrt(dot(v, v))) * v; }
Vec3d of(const Zizuza::Vec3<float>& v) { return {v.x, v.y, v.z}; }

struct Triangle
{
    Vec3d corner[3];
    // The material slot of the scene: the mesh's material base plus the polygon's index.
    uint32_t slot = 0;
};

// The world triangles of a triangulated mesh node under a translation.
std::vector<Triangle> worldTriangles(const Node& mesh, const Vec3d& offset, uint32_t materialBase)
{
    const AttributeContainer& values = const_cast<Node&>(mesh).attributes();
    const auto vertices = values.find(A_VERTICES)->getFloat3Array();
    const auto perPoly = values.find(A_VERTICES_PER_POLY)->getIntArray();
    const auto indices = values.find(A_POLY_VERTEX_INDICES)->getIntArray();
    const AttributeValue* materialValue = values.find(A_POLY_MATERIAL_INDICES);
    const auto materials = materialValue ? materialValue->getIntArray() : nullptr;
    std::vector<Triangle> triangles;
    size_t first = 0;
    for (size_t polygon = 0; polygon < perPoly->size(); ++polygon)
    {
        const size_t count = size_t((*perPoly)[polygon]);
        // A fan: every test polygon is flat and convex, so any split meets the same points.
        for (size_t k = 1; k + 1 < count; ++k)
        {
            Triangle triangle;
            const size_t corners[3] = {first, first + k, first + k + 1};
            for (int c = 0; c < 3; ++c)
                triangle.corner[c] = of((*vertices)[size_t((*indices)[corners[c]])]) + offset;
            const bool hasMaterial = materials && polygon < materials->size();
            triangle.slot = materialBase + uint32_t(hasMaterial ? (*materials)[polygon] : 0);
            triangles.push_back(triangle);
        }
        first += count;
    }
    return triangles;
}

// A pinhole camera as the camera settings describe it: horizontal field of view, square pixels,
// pixel (0, 0) at the top left.
struct Pinhole
{
    Vec3d position, target, up{0, 1, 0};
    double fovDegrees = 50;
    uint32_t width = 64, height = 48;

    Vec3d viewAxis() const { return normalized(target - position); }
    Vec3d right() const { return normalized(cross(viewAxis(), up)); }
    Vec3d upAxis() const { return cross(right(), viewAxis()); }
    double tanHalfFov() const { return std::tan(fovDegrees * M_PI / 360.0); }

    // The unit direction through a film point.
    Vec3d direction(double filmX, double filmY) const
    {
        const double t = tanHalfFov(), tv = t * height / width;
        return normalized(viewAxis() + (t * (2.0 * filmX / width - 1.0)) * right() +
                          (tv * (1.0 - 2.0 * filmY / height)) * upAxis());
    }

    // The film point of a world point in front of the camera.
    void project(const Vec3d& point, double& filmX, double& filmY) const
    {
        const Vec3d local = point - position;
        const double depth = dot(local, viewAxis());
        const double t = tanHalfFov(), tv = t * height / width;
        filmX = (dot(local, right()) / depth / t + 1.0) * 0.5 * width;
        filmY = (1.0 - dot(local, upAxis()) / depth / tv) * 0.5 * height;
    }

    CameraSettingsFields settings() const
    {
        CameraSettingsFields data;
        data.nodeType = 13; // thin lens
        data.fov = float(fovDegrees);
        data.pixelAspectRatio = 1.0f;
        data.focalDepth = 1.0f;
        data.position = {float(position.x), float(position.y), float(position.z)};
        data.target = {float(target.x), float(target.y), float(target.z)};
        data.up = {float(up.x), float(up.y), float(up.z)};
        return data;
    }
};

struct ReferenceHit
{
    bool hit = false;
    double t = 0;
    double depth = 0;
    Vec3d normal;
    uint32_t slot = 0;
    // Float rounding may decide this pixel either way: the ray passes within a hair of an edge
    // of a surface at (or before) the nearest hit.
    bool ambiguous = false;
};

// Every triangle against the ray from the camera through the film point.
ReferenceHit bruteForce(const std::vector<Triangle>& triangles, const Pinhole& camera, double filmX, double filmY)
{
    constexpr double edgeMargin = 1e-5;
    const Vec3d origin = camera.position, direction = camera.direction(filmX, filmY);
    struct Crossing
    {
        double t, margin;
        Vec3d normal;
        uint32_t slot;
    };
    std::vector<Crossing> crossings;
    for (const Triangle& triangle : triangles)
    {
        const Vec3d e1 = triangle.corner[1] - triangle.corner[0], e2 = triangle.corner[2] - triangle.corner[0];
        const Vec3d area = cross(e1, e2);
        // Triangles without area show nothing.
        if (dot(area, area) < 1e-24)
            continue;
        const Vec3d p = cross(direction, e2);
        const double determinant = dot(e1, p);
        if (std::fabs(determinant) < 1e-300)
            continue;
        const Vec3d s = origin - triangle.corner[0];
        const double u = dot(s, p) / determinant;
        const Vec3d q = cross(s, e1);
        const double v = dot(direction, q) / determinant;
        const double t = dot(e2, q) / determinant;
        if (t <= 0)
            continue;
        Vec3d normal = normalized(area);
        if (dot(normal, direction) > 0)
            normal = -1.0 * normal;
        crossings.push_back({t, std::min({u, v, 1.0 - u - v}), normal, triangle.slot});
    }
    ReferenceHit best;
    for (const Crossing& c : crossings)
        if (c.margin >= 0 && (!best.hit || c.t < best.t))
        {
            best.hit = true;
            best.t = c.t;
            best.normal = c.normal;
            best.slot = c.slot;
        }
    for (const Crossing& c : crossings)
    {
        const bool nearEdge = std::fabs(c.margin) < edgeMargin;
        const bool couldBeNearest = !best.hit || c.t <= best.t * (1.0 + 1e-4);
        best.ambiguous = best.ambiguous || (nearEdge && couldBeNearest);
    }
    if (best.hit)
        best.depth = best.t * dot(direction, camera.viewAxis());
    return best;
}

// The reference of every pixel centre, rows from the top.
std::vector<ReferenceHit> referenceImage(const std::vector<Triangle>& triangles, const Pinhole& camera)
{
    std::vector<ReferenceHit> image;
    for (uint32_t y = 0; y < camera.height; ++y)
        for (uint32_t x = 0; x < camera.width; ++x)
            image.push_back(bruteForce(triangles, camera, x + 0.5, y + 0.5));
    return image;
}

// A film pass read back from the device: value sums with their weight sums, and coverage.
struct Film
{
    uint32_t width = 0, height = 0;
    std::vector<std::array<float, 4>> pixels;
    std::vector<float> alpha;

    // The mean value of a pixel's samples.
    Vec3d value(uint32_t x, uint32_t y) const
    {
        const std::array<float, 4>& p = pixels[size_t(y) * width + x];
        return p[3] > 0 ? Vec3d{p[0] / p[3], p[1] / p[3], p[2] / p[3]} : Vec3d{};
    }
    float coverage(uint32_t x, uint32_t y) const
    {
        const float w = pixels[size_t(y) * width + x][3];
        return w > 0 ? alpha[size_t(y) * width + x] / w : 0.0f;
    }
};

// An 8-bit picture of a film, one colour per pixel from the pixel's value.
template <typename Shade>
bool savePng(const Film& film, const std::string& name, Shade shade)
{
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < film.height; ++y)
        for (uint32_t x = 0; x < film.width; ++x)
        {
            const Vec3d c = shade(film, x, y);
            for (double channel : {c.x, c.y, c.z})
                rgba.push_back(uint8_t(std::lround(255.0 * std::clamp(channel, 0.0, 1.0))));
            rgba.push_back(255);
        }
    fipImage bitmap;
    if (!pixelsToFreeImage(bitmap, LDR_RGBA, rgba.data(), size_t(film.width) * 4, {film.width, film.height}, false,
                           false, false))
        return false;
    return saveFreeImage(bitmap, FileName(::testing::TempDir() + name), -1, 0);
}

std::string modelPath(const std::string& name) { return std::string(ZIZUZA_OBJ_MODELS) + "/OBJ/" + name; }

RenderPassIdSet beautyOnly()
{
    RenderPassIdSet set;
    set.insert(RENDER_PASS_BEAUTY);
    return set;
}

// A live scene graph beside one bound stand-in device; every device call runs on the thread the
// device takes as its render thread.
class FirstImagesTest : public sceneDeviceTest::SceneDeviceTest
{
protected:
    // The scene graph's snapshot compiled and its program taken, as the render data compiler
    // hands them over.
    void compileScene(Node* top)
    {
        graph->setNodes(top, nullptr, nullptr, 1);
        ASSERT_TRUE(faultsOf(graph->shaderSystem()).empty());
        graph->shaderSystem().getShaderData(shaders);
        std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
        snapshot->compile(1, nullptr, nullptr);
        ASSERT_TRUE(snapshot->done);
        snapshot->toGeometryData(geometry);
        noInstances = !geometry.instanceTransforms.ref;
    }

    void withScene(const Pinhole& pinhole, const std::function<void()>& work)
    {
        renderDeviceTest::onRenderThread(*device, [&] {
            ASSERT_TRUE(device->bind());
            ASSERT_TRUE(sceneUploadTest::uploadGeometry(*device, geometry));
            ASSERT_TRUE(sceneUploadTest::uploadShaders(*device, shaders));
            CameraSettingsData settings;
            settings.setPayload(pinhole.settings());
            KernelCamera camera;
            camera.setFromSettings(settings);
            camera.setResolution(pinhole.width, pinhole.height);
            ASSERT_TRUE(device->uploadCamera(camera, pinhole.width, pinhole.height, false, noInstances));
            ASSERT_TRUE(device->setFilm(pinhole.width, pinhole.height, true, beautyOnly(), false));
            work();
            EXPECT_TRUE(device->unbind());
        });
    }

    // One sample per pixel of an info channel at the pixel centres, read back.
    Film renderChannel(int32_t channel, uint32_t width, uint32_t height)
    {
        device->clearFilm(nullptr);
        KernelSettingsData settings;
        settings.nodeType = 26; // info channels
        settings.rayEpsilon = 1e-4f;
        settings.filterRadius = 0.5f;
        settings.alphaChannel = 1;
        settings.info.infoChannel = channel;
        settings.info.zDepthMax = 1.0f;
        settings.info.distributedTracing = 0;
        KernelJob job;
        job.noInstances = noInstances;
        job.workItem.regionMax[0] = job.workItem.windowMax[0] = width - 1;
        job.workItem.regionMax[1] = job.workItem.windowMax[1] = height - 1;
        job.workItem.windowSize[0] = float(width);
        job.workItem.windowSize[1] = float(height);
        float samples = 0;
        EXPECT_TRUE(device->renderInfoChannels(settings, job, nullptr, samples));
        Film film;
        film.width = width;
        film.height = height;
        film.pixels.resize(size_t(width) * height);
        film.alpha.resize(size_t(width) * height);
        EXPECT_TRUE(device->copyPitchedMemory(film.pixels.data(), width * 16, device->filmBuffers().buffer(RENDER_PASS_BEAUTY), false));
        EXPECT_TRUE(device->copyPitchedMemory(film.alpha.data(), width * 4, device->alphaBuffers().buffer(RENDER_PASS_BEAUTY), false));
        return film;
    }

    GeometryData geometry;
    ShaderData shaders;
    bool noInstances = true;
};

TEST_F(FirstImagesTest, DepthAndNormalsOfAnObjModelMatchEveryTriangleAndTheCentrePickNamesItsMaterial)
{
    Node* mesh = add(NT_GEO_MESH);
    geometryTest::setText(*mesh, A_FILENAME, modelPath("spider.obj"));
    mesh->evaluate(false);
    // Moved, so that the scene compiles with an instance transform.
    const Vec3d offset{10, 0, 0};
    compileScene(placement(mesh, sceneGraphTest::offsetMatrix(float(offset.x), float(offset.y), float(offset.z))));
    ASSERT_FALSE(noInstances);
    Pinhole pinhole;
    pinhole.position = {40, 80, 170};
    pinhole.target = {10, -5, 0};
    pinhole.fovDegrees = 50;
    const std::vector<Triangle> triangles = worldTriangles(*mesh, offset, uint32_t(graph->slotBasesOf(mesh)->materialBase));
    const std::vector<ReferenceHit> reference = referenceImage(triangles, pinhole);
    const uint32_t cx = pinhole.width / 2, cy = pinhole.height / 2;
    const ReferenceHit& centre = reference[size_t(cy) * pinhole.width + cx];
    ASSERT_TRUE(centre.hit && !centre.ambiguous);

    withScene(pinhole, [&] {
        const Film depth = renderChannel(3, pinhole.width, pinhole.height);
        const Film normals = renderChannel(0, pinhole.width, pinhole.height);
        size_t hits = 0, compared = 0;
        for (uint32_t y = 0; y < pinhole.height; ++y)
            for (uint32_t x = 0; x < pinhole.width; ++x)
            {
                const ReferenceHit& expected = reference[size_t(y) * pinhole.width + x];
                if (expected.ambiguous)
                    continue;
                ++compared;
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                ASSERT_EQ(depth.coverage(x, y), expected.hit ? 1.0f : 0.0f);
                ASSERT_EQ(normals.coverage(x, y), expected.hit ? 1.0f : 0.0f);
                if (!expected.hit)
                    continue;
                ++hits;
                ASSERT_NEAR(depth.value(x, y).x, expected.depth, 1e-4 * expected.depth);
                const Vec3d n = normals.value(x, y);
                ASSERT_NEAR(n.x, expected.normal.x, 1e-3);
                ASSERT_NEAR(n.y, expected.normal.y, 1e-3);
                ASSERT_NEAR(n.z, expected.normal.z, 1e-3);
            }
        EXPECT_GT(hits, compared / 4);
        EXPECT_GT(compared, size_t(pinhole.width) * pinhole.height * 95 / 100);

        // The nearest surface under the centre pixel: its distance, and the material slot whose
        // node the OBJ file assigned to the triangle.
        std::vector<PickRecord> picked;
        ASSERT_TRUE(device->pick(cx, cy, noInstances, picked, 1e-4f));
        ASSERT_FALSE(picked.empty());
        EXPECT_NEAR(picked[0].distance, centre.t, 1e-4 * centre.t);
        EXPECT_EQ(picked[0].materialIndex, centre.slot);
        EXPECT_NE(slotMaterial(centre.slot), nullptr);

        double nearest = 1e30, farthest = 0;
        for (const ReferenceHit& r : reference)
            if (r.hit)
            {
                nearest = std::min(nearest, r.depth);
                farthest = std::max(farthest, r.depth);
            }
        EXPECT_TRUE(savePng(depth, "firstimages-depth.png", [&](const Film& f, uint32_t x, uint32_t y) {
            const double d = f.value(x, y).x;
            const double grey = f.coverage(x, y) > 0 ? 1.0 - 0.8 * (d - nearest) / (farthest - nearest) : 0.0;
            return Vec3d{grey, grey, grey};
        }));
        EXPECT_TRUE(savePng(normals, "firstimages-normals.png", [](const Film& f, uint32_t x, uint32_t y) {
            const Vec3d n = f.value(x, y);
            return f.coverage(x, y) > 0 ? Vec3d{0.5 + 0.5 * n.x, 0.5 + 0.5 * n.y, 0.5 + 0.5 * n.z} : Vec3d{};
        }));
    });
}

TEST_F(FirstImagesTest, AQuadsWireframeShowsItsOutlineAndOneDiagonal)
{
    Node* quad = add(NT_GEO_MESH);
    AttributeContainer& values = quad->attributes();
    const Zizuza::Vec3<float> corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const int perPoly[] = {4};
    const int indices[] = {0, 1, 2, 3};
    values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Zizuza::Vec3<float>>::copyOf(corners, 4));
    values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly, 1));
    values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices, 4));
    quad->evaluate(false);
    compileScene(quad);
    Pinhole pinhole;
    pinhole.position = {0.1, 0.05, 4};
    pinhole.target = {0.1, 0.05, 0};
    pinhole.fovDegrees = 60;

    // Film points along the projected outline and both diagonals.
    auto along = [&](int from, int to) {
        std::vector<std::array<double, 2>> points;
        for (int i = 1; i < 40; ++i)
        {
            const double f = i / 40.0;
            const Vec3d a = of(corners[from]), b = of(corners[to]);
            double x, y;
            pinhole.project(a + f * (b - a), x, y);
            points.push_back({x, y});
        }
        return points;
    };
    withScene(pinhole, [&] {
        const Film wireframe = renderChannel(7, pinhole.width, pinhole.height);
        auto isEdge = [&](uint32_t x, uint32_t y) { return wireframe.value(x, y).x > 0.99; };
        // Some pixel within one pixel of the point is an edge.
        auto shown = [&](const std::array<double, 2>& p) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const long x = std::lround(p[0] - 0.5) + dx, y = std::lround(p[1] - 0.5) + dy;
                    if (x >= 0 && y >= 0 && x < long(pinhole.width) && y < long(pinhole.height) && isEdge(uint32_t(x), uint32_t(y)))
                        return true;
                }
            return false;
        };
        auto allShown = [&](int from, int to) {
            const auto points = along(from, to);
            return std::all_of(points.begin(), points.end(), shown);
        };
        for (int side = 0; side < 4; ++side)
            EXPECT_TRUE(allShown(side, (side + 1) % 4)) << "side " << side;
        const bool first = allShown(0, 2), second = allShown(1, 3);
        EXPECT_NE(first, second) << "exactly one diagonal";

        // Nothing else is an edge: pixels two pixels away from every drawn line are surface or
        // background.
        std::vector<std::array<double, 2>> drawn;
        for (int side = 0; side < 4; ++side)
            for (const auto& p : along(side, (side + 1) % 4))
                drawn.push_back(p);
        for (const auto& p : first ? along(0, 2) : along(1, 3))
            drawn.push_back(p);
        size_t edges = 0;
        for (uint32_t y = 0; y < pinhole.height; ++y)
            for (uint32_t x = 0; x < pinhole.width; ++x)
            {
                edges += isEdge(x, y);
                bool near = false;
                for (const auto& p : drawn)
                    near = near || std::hypot(p[0] - (x + 0.5), p[1] - (y + 0.5)) < 2.0;
                if (!near)
                {
                    EXPECT_FALSE(isEdge(x, y)) << "pixel " << x << ", " << y;
                }
            }
        EXPECT_GT(edges, 100u);
        EXPECT_TRUE(savePng(wireframe, "firstimages-wireframe.png", [](const Film& f, uint32_t x, uint32_t y) {
            const double v = f.value(x, y).x;
            return Vec3d{v, v, v};
        }));
    });
}
} // namespace firstImagesTest
