// The info, pick and wireframe kernels launched through the driver on a compiled scene bound to
// the data textures, with the camera block and cuParams written as the host writes them: each
// channel against a brute-force intersection of every primitive, samples filling their
// subsampled blocks inside the window only, picks listing every surface along the ray, and the
// wireframe drawing a quad's outline and diagonal.
#include "contract/GeoMath.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/KernelParams.h"
#include "cuda/standin/kernels/InfoChannels.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "cuda/standin/kernels/TraceKernelSupport.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "nodes/NodeTypes.h"
#include "render/CameraSettingsData.h"
#include "render/KernelCamera.h"

#include <array>
#include <cmath>
#include <functional>

namespace traceKernelsTest {

using namespace sceneTest;
using namespace geomath;
using kernelFormats::FilmPixel;

// Each test builds a scene graph, compiles it, binds its geometry and camera, launches one kernel
// and compares the downloaded buffer with values computed on the host. Batch holds the parameter
// block, Film owns the device buffers the block points at, and launchBatch derives the grid and
// block sizes from the block and launches. The order matters: bind the geometry and camera, fill
// in the Batch, attach a Film, launch, then download. The expected values come from centreRay and
// expectedAt, or from the known geometry of the scene. The film is 32 by 24 pixels, and several
// tests rely on those numbers for their expected results.
constexpr uint32_t filmWidth = 32, filmHeight = 24;

// The default film size matches the one Batch writes into cuParams. A camera with another
// resolution would map the same film position to a different ray and no longer agree with the
// launched window. Up is +y, so the view direction must not be parallel to y.
KernelCamera lookingAt(const Float3& position, const Float3& target, float fov, uint32_t width = filmWidth,
                       uint32_t height = filmHeight)
{
    CameraSettingsData settings;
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
    KernelCamera camera;
    camera.setFromSettings(settings);
    camera.setResolution(width, height);
    return camera;
}

// cuParams of an info batch over a window of the film, as the kernel set builds it.
struct Batch
{
    std::array<uint8_t, kernelParams::blockBytes> image;

    Batch(int32_t channel, uint32_t subsample, const uint32_t windowMin[2], const uint32_t windowMax[2])
    {
        // The whole block takes the filler pattern first, so a field that nothing below writes
        // holds filler and not zero. Tests that need another field, such as the occlusion
        // distance, put it after construction.
        image.fill(kernelParams::filler);
        put<float>(kernelParams::rayEpsilon, 1e-4f);
        put<float>(kernelParams::filterRadius, 0.5f);
        put<uint32_t>(kernelParams::filmWidth, filmWidth);
        put<uint32_t>(kernelParams::filmHeight, filmHeight);
        put<uint32_t>(kernelParams::randomSeed, 1234);
        put<uint32_t>(kernelParams::subsample, subsample);
        // Both window bounds are pairs of 32-bit values, x at the named offset and y four bytes
        // on. The maximum is inclusive.
        for (int axis = 0; axis < 2; ++axis)
        {
            put<uint32_t>(kernelParams::windowMin + 4 * axis, windowMin[axis]);
            put<uint32_t>(kernelParams::windowMax + 4 * axis, windowMax[axis]);
        }
        put<float>(kernelParams::weightedSamples, 0.0f);
        put<uint32_t>(kernelParams::renderLayerId, 0);
        put<uint32_t>(kernelParams::motionBlur, 1);
        put<uint32_t>(kernelParams::noInstances, 0);
        // Everything from the first float4 buffer slot up to the sample block becomes zero, so the
        // slots that Film::attach does not fill carry a null address and a zero pitch instead of
        // filler.
        std::memset(image.data() + kernelParams::float4Buffers, 0, kernelParams::sampleBlock - kernelParams::float4Buffers);
        put<int32_t>(kernelParams::infoChannel, channel);
        std::memset(image.data() + kernelParams::infoZDepthMax, 0, 24);
    }

    template <typename T>
    void put(size_t offset, T value)
    {
        // The caller names T explicitly, because its size decides how many bytes are overwritten.
        // Copying bytes lets a value go to any offset whatever its alignment; the offset plus the
        // size of T must stay within blockBytes.
        std::memcpy(image.data() + offset, &value, sizeof value);
    }
};

// A film and alpha film of filmWidth × filmHeight, launched on and read back.
struct Film
{
    DeviceMemory colour, alpha;

    // A colour pixel takes 16 bytes and an alpha pixel 4, so the buffers are 12288 and 3072 bytes.
    // Tests expect zeros where no sample lands, so the buffers have to start out zeroed.
    explicit Film(kernelTest::KernelHarness& harness)
        : colour(harness.upload(nullptr, filmWidth * filmHeight * 16)), alpha(harness.upload(nullptr, filmWidth * filmHeight * 4))
    {
    }

    // Only addresses and pitches go into the batch, so the Film must outlive the launch. Call this
    // before launchBatch, which sends the block to the device. Pitches are in bytes: 512 for a
    // colour row and 128 for an alpha row.
    void attach(Batch& batch) const
    {
        batch.put<uint64_t>(kernelParams::float4Buffers, colour.ptr);
        batch.put<uint32_t>(kernelParams::float4Pitch, filmWidth * 16);
        batch.put<uint64_t>(kernelParams::floatBuffers, alpha.ptr);
        batch.put<uint32_t>(kernelParams::floatPitch, filmWidth * 4);
    }
};

// The launches of the kernel set's screen-space batching for a whole window in one band: the
// info kernel with its blocks, or the wireframe kernel with four threads per sample and its grid
// rounded up.
bool launchBatch(kernelTest::KernelHarness& harness, const Batch& batch, bool wireframe)
{
    // The window and subsampling are read back from the parameter block, so the grid cannot
    // disagree with what the kernel reads from cuParams.
    uint32_t s, x0, y0, x1, y1;
    std::memcpy(&s, batch.image.data() + kernelParams::subsample, 4);
    std::memcpy(&x0, batch.image.data() + kernelParams::windowMin, 4);
    std::memcpy(&y0, batch.image.data() + kernelParams::windowMin + 4, 4);
    std::memcpy(&x1, batch.image.data() + kernelParams::windowMax, 4);
    std::memcpy(&y1, batch.image.data() + kernelParams::windowMax + 4, 4);
    // The launch starts on a multiple of 8 pixels in x and 16 in y, at or before the window's
    // corner. A window starting at (8, 4) launches from (8, 0).
    const uint32_t xStart = x0 - x0 % 8, yStart = y0 - y0 % 16;
    // The maximum is inclusive, so the pixel count is x1 - xStart + 1, rounded up to a multiple of
    // 8; y does the same with 16. For x from 3 to 20, xStart is 0 and the span is 28 / 8 * 8 = 24.
    // For y from 5 to 17 it is 33 / 16 * 16 = 32.
    const uint32_t xSpan = (x1 - xStart + 8) / 8 * 8, ySpan = (y1 - yStart + 16) / 16 * 16;
    // At subsampling 1, 2 and 4 a block always covers 8 by 16 pixels: 8 by 16 samples at 1, but 2
    // by 4 at 4. The spans therefore divide evenly, and the 24 by 32 span above gives a grid of 3
    // by 2. The lower limit of 1 keeps a coarser subsampling from asking for an empty block.
    const uint32_t blockX = std::max(1u, 8 / s), blockY = std::max(1u, 16 / s);
    const uint32_t gridX = xSpan / (blockX * s), gridY = ySpan / (blockY * s);
    int32_t offsetX = int32_t(xStart), offsetY = int32_t(yStart);
    // The kernels read their window and buffers from this global, so it must be set before either
    // launch.
    if (!harness.setGlobal("cuParams", batch.image.data(), batch.image.size()))
        return false;
    // A wireframe block is 2 * s * blockX threads wide and the last size is 8 bytes per thread.
    // For a 24-pixel-wide window at s = 4, gridX is 3 and blockX is 2: (6 + 3) / 4 gives 2 blocks
    // of 16 threads, which is 8 samples where the window holds 6. Without the rounding up there
    // would be one block, and the last two samples would go undrawn.
    if (wireframe)
        return harness.launch("do_wireframe", (gridX * 2 + s - 1) / s, gridY, 2 * s * blockX, blockY,
                              2 * s * blockX * blockY * 8, {&offsetX, &offsetY});
    return harness.launch("do_info", gridX, gridY, blockX, blockY, 0, {&offsetX, &offsetY});
}

const uint32_t wholeMin[2] = {0, 0};
// The last pixel itself, not one past it, because window maxima are inclusive.
const uint32_t wholeMax[2] = {filmWidth - 1, filmHeight - 1};

// Two instances of a grid with their own material bases in front of a camera that looks down -z;
// the left one tilted about x as well, so that its normals and tangents mix y and z.
struct GridScene
{
    // The members are initialised in the order they are declared, and each one uses those above
    // it: mesh, nodes, transforms, group, then the compiled scene. Reordering them would compile
    // from pointers that are not set yet.
    MeshAttributes mesh = grid(2, 2);
    // The two numbers are the material base and the object-layer base. Right starts at material
    // slot 4 and object slot 2, so a kernel that forgets to add an instance's base gives the wrong
    // id there.
    RefPtr<MeshSceneGraphNode> left = meshNode(mesh, 0, 0), right = meshNode(mesh, 4, 2);
    RefPtr<TransformSceneGraphNode> leftPlaced =
        transformNode(left.get(), {rotationZ(0.3f, -2.2f, -1.0f, -0.5f) * rotationX(0.5f)});
    RefPtr<TransformSceneGraphNode> rightPlaced = transformNode(right.get(), {translation(0.2f, -1.0f, 0.5f)});
    RefPtr<GroupSceneGraphNode> root = groupNode({leftPlaced.get(), rightPlaced.get()});
    kernelTest::CompiledScene compiled{root.get()};
    KernelCamera camera = lookingAt({0, 0, 4}, {0, 0, 0}, 70);
};

kernelTest::ExpectedHit expectedAt(const GridScene& scene, const cudaStandIn::CameraRay& ray)
{
    return kernelTest::bruteForce(scene.compiled.scene->instances, cudaStandIn::primaryRay(ray));
}

// Takes the lower corner of a block of s by s pixels and aims at its middle: with x = 4 and s = 4
// the film position is 6, the centre of pixels 4 to 7. With s = 1 it is the pixel centre. The ray
// comes from the same camera image that is uploaded to cu_cam.
cudaStandIn::CameraRay centreRay(const KernelCamera& camera, uint32_t x, uint32_t y, float s = 1.0f)
{
    cudaStandIn::CameraSample sample;
    sample.filmX = float(x) + 0.5f * s;
    sample.filmY = float(y) + 0.5f * s;
    sample.lensU = 0.0f;
    return cudaStandIn::CameraRays(camera.kernelImage()).ray(sample);
}

} // namespace traceKernelsTest

using namespace traceKernelsTest;

class TraceKernelsTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        // A new harness for each test, created once the base fixture is up, so the bindings and
        // globals of one test are not reused through the harness of another.
        bench = std::make_unique<kernelTest::KernelHarness>();
    }

    void TearDown() override
    {
        // Released in the reverse order of SetUp, so that the harness's destructor runs while what
        // the base fixture set up still stands.
        bench.reset();
        cudaTest::DriverTest::TearDown();
    }

    // Stops at the first step that fails and returns false, so callers wrap it in ASSERT_TRUE and
    // launch nothing on a half-bound scene. The camera is uploaded here only; a test that wants
    // another view has to call this again.
    bool prepare(const GeometryData& data, const KernelCamera& camera)
    {
        return harness().isReady() && harness().bindGeometry(data) &&
               harness().setGlobal("cu_cam", camera.kernelImage(), KernelCamera::kernelImageSize);
    }

    kernelTest::KernelHarness& harness() { return *bench; }

private:
    std::unique_ptr<kernelTest::KernelHarness> bench;
};

TEST_F(TraceKernelsTest, InfoChannelsEqualTheBruteForceSurfaceOfEveryPixel)
{
    const GridScene scene;
    ASSERT_TRUE(prepare(scene.compiled.data, scene.camera));
    // Slots 0 and 1 share one material program, so they share a colour.
    const std::vector<uint32_t> materialIds = {1, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(harness().bindData("matorder_tex", materialIds.data(), materialIds.size() * 4));
    const Float3 view{0, 0, -1};
    struct Case
    {
        // The channel number goes into the batch unchanged, and value is called only for pixels
        // whose reference ray hits; a miss is expected to be zero in every channel.
        int32_t channel;
        // The expected value of a hit.
        std::function<Float3(const kernelTest::ExpectedHit&, const cudaStandIn::CameraRay&)> value;
    };
    // Turns a normal against the ray. One exactly perpendicular to the ray has a dot product of
    // zero and stays as it is.
    auto facing = [](const Float3& n, const Float3& direction) { return dot(n, direction) > 0 ? scale(n, -1.0f) : n; };
    // The expected colour comes from idColour, so these cases settle which id is coloured and not
    // what the colour looks like.
    auto colour = [](uint32_t id) {
        float rgb[3];
        cudaStandIn::traceKernels::idColour(id, rgb);
        return Float3{rgb[0], rgb[1], rgb[2]};
    };
    const Case cases[] = {
        {cudaStandIn::Z_DEPTH,
         [&](const kernelTest::ExpectedHit& e, const cudaStandIn::CameraRay& ray) {
             // Depth is measured along the view axis, not along the ray: a hit at z = -0.5 has
             // depth 4.5 however slanted its ray is, while t grows towards the film's corners.
             return Float3{dot(sub(add(ray.origin, scale(ray.direction, e.hit.t)), {0, 0, 4}), view), 0, 0};
         }},
        {cudaStandIn::GEOMETRIC_NORMAL,
         [&](const kernelTest::ExpectedHit& e, const cudaStandIn::CameraRay& ray) {
             return facing(kernelTest::worldTriangleNormal(e, 0.0f), ray.direction);
         }},
        {cudaStandIn::VERTEX_NORMAL,
         [&](const kernelTest::ExpectedHit& e, const cudaStandIn::CameraRay& ray) {
             // A flat grid's vertex normals are its face normal.
             return facing(kernelTest::worldTriangleNormal(e, 0.0f), ray.direction);
         }},
        {cudaStandIn::POSITION,
         [&](const kernelTest::ExpectedHit& e, const cudaStandIn::CameraRay& ray) {
             return add(ray.origin, scale(ray.direction, e.hit.t));
         }},
        {cudaStandIn::MATERIAL_ID,
         [&](const kernelTest::ExpectedHit& e, const cudaStandIn::CameraRay&) {
             // The slot is the primitive's own material plus the instance's base: material 1 in
             // the right grid is slot 5, whose id is 5. Using at() makes a slot past the table
             // throw instead of reading beyond it.
             return colour(materialIds.at(kernelTest::recordMaterial(e) + e.instance->materialBase));
         }},
        {cudaStandIn::OBJECT_ID,
         [&](const kernelTest::ExpectedHit& e, const cudaStandIn::CameraRay&) {
             // Without an object-layer table every slot is its own object.
             return colour(kernelTest::recordObjectLayer(e) + e.instance->objectLayerBase + 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        // A new film for each channel, so that results left by the previous case cannot satisfy
        // this one.
        const Film film(harness());
        Batch batch(c.channel, 1, wholeMin, wholeMax);
        film.attach(batch);
        ASSERT_TRUE(launchBatch(harness(), batch, false));
        const std::vector<FilmPixel> pixels = harness().download<FilmPixel>(film.colour, filmWidth * filmHeight);
        const std::vector<float> alpha = harness().download<float>(film.alpha, filmWidth * filmHeight);
        int hits = 0;
        for (uint32_t y = 0; y < filmHeight; ++y)
            for (uint32_t x = 0; x < filmWidth; ++x)
            {
                SCOPED_TRACE(::testing::Message() << x << ", " << y);
                const FilmPixel& pixel = pixels[y * filmWidth + x];
                // The weight is 1 for hits and misses alike, since every pixel takes one sample.
                // What tells a hit from a miss is the alpha film, checked below.
                ASSERT_EQ(pixel.w, 1.0f);
                const cudaStandIn::CameraRay ray = centreRay(scene.camera, x, y);
                const kernelTest::ExpectedHit expected = expectedAt(scene, ray);
                EXPECT_EQ(alpha[y * filmWidth + x], expected.hit.isHit() ? 1.0f : 0.0f);
                const Float3 value = expected.hit.isHit() ? c.value(expected, ray) : Float3{0, 0, 0};
                hits += expected.hit.isHit();
                EXPECT_NEAR(pixel.x, value.x, 1e-4f);
                EXPECT_NEAR(pixel.y, value.y, 1e-4f);
                EXPECT_NEAR(pixel.z, value.z, 1e-4f);
            }
        // Of the 768 pixels, between 101 and 717 must hit. This keeps the comparison from passing
        // on a view that is all background, or on one that never tests a miss.
        EXPECT_GT(hits, 100);
        EXPECT_LT(hits, int(filmWidth * filmHeight) - 50) << "some pixels see nothing";
    }
}

TEST_F(TraceKernelsTest, SubsampledSamplesFillTheirBlocksInsideTheWindowOnly)
{
    const GridScene scene;
    ASSERT_TRUE(prepare(scene.compiled.data, scene.camera));
    struct Case
    {
        uint32_t subsample;
        uint32_t windowMin[2], windowMax[2];
    };
    // The first window starts and ends off the 8 by 16 launch grid, so the launch covers pixels on
    // all sides that must stay untouched. The last one starts at y = 4 while its launch starts at
    // y = 0.
    const Case cases[] = {{1, {3, 5}, {20, 17}}, {2, {4, 2}, {19, 13}}, {4, {0, 0}, {31, 23}}, {4, {8, 4}, {27, 19}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subsample);
        const Film film(harness());
        Batch batch(cudaStandIn::Z_DEPTH, c.subsample, c.windowMin, c.windowMax);
        film.attach(batch);
        ASSERT_TRUE(launchBatch(harness(), batch, false));
        const std::vector<FilmPixel> pixels = harness().download<FilmPixel>(film.colour, filmWidth * filmHeight);
        for (uint32_t y = 0; y < filmHeight; ++y)
            for (uint32_t x = 0; x < filmWidth; ++x)
            {
                const uint32_t bx = x - x % c.subsample, by = y - y % c.subsample;
                // A block counts as inside when any part of it overlaps the window. With s = 4 and
                // x from 8 to 27, pixel 27 lies in block 24 and is inside, pixel 28 starts a block
                // past the maximum, and pixel 7 lies in block 4, which ends at 8 and is outside.
                const bool inside = bx <= c.windowMax[0] && by <= c.windowMax[1] && bx + c.subsample > c.windowMin[0] &&
                                    by + c.subsample > c.windowMin[1];
                const FilmPixel& pixel = pixels[y * filmWidth + x];
                ASSERT_EQ(pixel.w, inside ? 1.0f : 0.0f) << x << ", " << y;
                // The block's sample: the ray through the block's centre.
                const cudaStandIn::CameraRay ray = centreRay(scene.camera, bx, by, float(c.subsample));
                const kernelTest::ExpectedHit expected = expectedAt(scene, ray);
                // Every pixel of a block is compared with the same single depth, so an unfilled or
                // separately sampled pixel fails. The ray's origin is left out, which gives the
                // depth from the camera because the rays start in its plane at z = 4.
                const float depth =
                    inside && expected.hit.isHit() ? dot(scale(ray.direction, expected.hit.t), Float3{0, 0, -1}) : 0.0f;
                EXPECT_NEAR(pixel.x, depth, 1e-4f) << x << ", " << y;
            }
    }
}

TEST_F(TraceKernelsTest, AmbientOcclusionSeesTheRoofWithinItsDistanceOnly)
{
    // A floor under a wide roof, the camera between them looking down at the floor.
    const MeshAttributes floorMesh = grid(4, 4, -2, -2), roofMesh = grid(1, 1);
    RefPtr<MeshSceneGraphNode> floorNode = meshNode(floorMesh), roofNode = meshNode(roofMesh);
    // The rows hold the x, y and z axes with the translation last. A mesh coordinate from 0 to 1
    // becomes -200 to 200, and the roof sits at z = 0.2, above the camera at 0.1.
    RefPtr<TransformSceneGraphNode> roof = transformNode(roofNode.get(), {{{{400, 0, 0, -200}, {0, 400, 0, -200}, {0, 0, 1, 0.2f}}}});
    RefPtr<TransformSceneGraphNode> floor = transformNode(floorNode.get(), {translation(0, 0, 0)});
    RefPtr<GroupSceneGraphNode> root = groupNode({floor.get(), roof.get()});
    const kernelTest::CompiledScene compiled(root.get());
    ASSERT_TRUE(prepare(compiled.data, lookingAt({0, 0, 0.1f}, {0.01f, 0.01f, 0}, 60)));
    // The roof is 0.2 above the floor, so no occlusion ray of length 0.05 can reach it and the
    // result is 1, fully open. At 50 the roof is in reach, and its 200 units to each side keep a
    // ray from passing its edge, so the result is 0.
    for (float distance : {0.05f, 50.0f})
    {
        SCOPED_TRACE(distance);
        const Film film(harness());
        Batch batch(cudaStandIn::AMBIENT_OCCLUSION, 1, wholeMin, wholeMax);
        batch.put<float>(kernelParams::infoAoDistance, distance);
        film.attach(batch);
        ASSERT_TRUE(launchBatch(harness(), batch, false));
        for (const FilmPixel& pixel : harness().download<FilmPixel>(film.colour, filmWidth * filmHeight))
            ASSERT_EQ(pixel.x, distance < 0.2f ? 1.0f : 0.0f);
    }
}

TEST_F(TraceKernelsTest, MotionVectorsArePixelsMovedOverTheShutter)
{
    // A grid moving 0.5 to the right over the shutter, 4 in front of a 90-degree camera: the
    // film's 32 pixels span 8 units there.
    const MeshAttributes mesh = grid(4, 4, -2, -2);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    // Two matrices make the node move: the first is its placement at shutter open and the second
    // at shutter close.
    RefPtr<TransformSceneGraphNode> moving = transformNode(node.get(), {translation(0, 0, 0), translation(0.5f, 0, 0)});
    const kernelTest::CompiledScene compiled(moving.get());
    ASSERT_TRUE(prepare(compiled.data, lookingAt({0, 0, 4}, {0, 0, 0}, 90)));
    const Film film(harness());
    Batch batch(cudaStandIn::MOTION_VECTOR, 1, wholeMin, wholeMax);
    film.attach(batch);
    ASSERT_TRUE(launchBatch(harness(), batch, false));
    const std::vector<FilmPixel> pixels = harness().download<FilmPixel>(film.colour, filmWidth * filmHeight);
    // The pixel just right of and below the film's middle. It looks at the grid near x = 0.1, well
    // inside its extent at any moment of the shutter.
    const FilmPixel& centre = pixels[12 * filmWidth + 16];
    // At 32 / 8 = 4 pixels per unit, a move of 0.5 units is 2 pixels in x and none in y.
    EXPECT_NEAR(centre.x, 0.5f * 32.0f / 8.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
}

TEST_F(TraceKernelsTest, RenderLayerChannelsReadTheObjectLayerProgram)
{
    const MeshAttributes mesh = grid(4, 4, -2, -2);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    RefPtr<TransformSceneGraphNode> placed = transformNode(node.get(), {translation(0, 0, 0)});
    const kernelTest::CompiledScene compiled(placed.get());
    ASSERT_TRUE(prepare(compiled.data, lookingAt({0, 0, 4}, {0, 0, 0}, 40)));
    // Object-layer slot 0 uses entry 1, an object layer program of layer 3.
    const std::vector<uint16_t> objectIndices = {1};
    std::vector<uint16_t> program(16, 0xFFFE);
    program[8] = 700;
    // Entry 1 begins at word 8 of the table, and its word 5 holds the layer id. The words not
    // written keep 0xFFFE.
    program[8 + 5] = 3;
    ASSERT_TRUE(harness().bindData("objindex_tex", objectIndices.data(), 2));
    ASSERT_TRUE(harness().bindData("nodes_tex", program.data(), program.size() * 2));
    float layerColour[3];
    cudaStandIn::traceKernels::idColour(3, layerColour);
    struct Case
    {
        int32_t channel;
        uint16_t activeLayer;
        uint8_t invert;
        float value;
    };
    // The surface belongs to layer 3, so the mask is 1 when layer 3 is active and 0 when layer 2
    // is; inverting the layer 2 case turns the 0 into 1. The value is compared with the red
    // component only, which is why the id case uses layerColour[0].
    const Case cases[] = {
        {cudaStandIn::RENDER_LAYER_ID, 0, 0, layerColour[0]},
        {cudaStandIn::RENDER_LAYER_MASK, 0, 0, 1.0f}, // no active layer: everything counts
        {cudaStandIn::RENDER_LAYER_MASK, 3, 0, 1.0f},
        {cudaStandIn::RENDER_LAYER_MASK, 2, 0, 0.0f},
        {cudaStandIn::RENDER_LAYER_MASK, 2, 1, 1.0f},
        {cudaStandIn::LIGHT_PASS_ID, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.channel << " layer " << c.activeLayer << " invert " << int(c.invert));
        const Film film(harness());
        Batch batch(c.channel, 1, wholeMin, wholeMax);
        // The constructor wrote a 32-bit zero at this offset. The 16-bit write replaces just its
        // first two bytes, and the invert flag is a separate single byte.
        batch.put<uint16_t>(kernelParams::renderLayerId, c.activeLayer);
        batch.put<uint8_t>(kernelParams::renderLayerInvert, c.invert);
        film.attach(batch);
        ASSERT_TRUE(launchBatch(harness(), batch, false));
        EXPECT_FLOAT_EQ(harness().download<FilmPixel>(film.colour, filmWidth * filmHeight)[12 * filmWidth + 16].x, c.value);
    }
}

TEST_F(TraceKernelsTest, PickListsEverySurfaceAlongTheRayNearestFirst)
{
    // Parallel grids stacked along the view axis, each instance with its own material base.
    struct Case
    {
        int layers;
        uint32_t expected;
    };
    // With 3 grids every surface is listed. With 70 the ray meets more than the buffer can hold,
    // so the count must stop at maxPickRecords, and the loop below requires the records kept to be
    // the nearest ones.
    for (const Case& c : {Case{3, 3}, Case{70, kernelFormats::maxPickRecords}})
    {
        SCOPED_TRACE(c.layers);
        const MeshAttributes mesh = grid(2, 2, -1, -1);
        std::vector<RefPtr<MeshSceneGraphNode>> nodes;
        std::vector<RefPtr<TransformSceneGraphNode>> placed;
        // These are bare pointers; nodes and placed hold the references that keep the scene graph
        // alive while the group is built and compiled.
        std::vector<SceneGraphNode*> children;
        for (int layer = 0; layer < c.layers; ++layer)
        {
            // The bases cycle with periods 7 and 5, so the pair of them repeats only after 35
            // layers. Layer 12, for example, has material base 5 and object base 2, which shows up
            // a record attached to the wrong instance.
            nodes.push_back(meshNode(mesh, uint32_t(layer % 7), uint32_t(layer % 5)));
            placed.push_back(transformNode(nodes.back().get(), {translation(0, 0, -0.1f * float(layer))}));
            children.push_back(placed.back().get());
        }
        RefPtr<GroupSceneGraphNode> root = groupNode(children);
        const kernelTest::CompiledScene compiled(root.get(), 64);
        const KernelCamera camera = lookingAt({0, 0, 3}, {0, 0, 0}, 40);
        ASSERT_TRUE(harness().isReady() && harness().bindGeometry(compiled.data) &&
                    harness().setGlobal("cu_cam", camera.kernelImage(), KernelCamera::kernelImageSize));
        const DeviceMemory buffer = harness().upload(nullptr, kernelFormats::pickBufferBytes);
        CUdeviceptr address = buffer.ptr;
        int32_t x = 16, y = 12;
        float epsilon = 1e-4f;
        ASSERT_TRUE(harness().launch("do_pick", 1, 1, 1, 1, 0, {&address, &x, &y, &epsilon}));
        const std::vector<uint8_t> bytes = harness().download<uint8_t>(buffer, kernelFormats::pickBufferBytes);
        uint32_t count;
        std::memcpy(&count, bytes.data(), 4);
        // This must be an ASSERT: count is the limit of the loop below, and a wrong value would
        // read past the downloaded bytes.
        ASSERT_EQ(count, c.expected);
        const cudaStandIn::CameraRay ray = centreRay(camera, 16, 12);
        for (uint32_t i = 0; i < count; ++i)
        {
            kernelFormats::PickRecord record;
            // The buffer is a 4-byte count followed by tightly packed records, so record i starts
            // at 4 + i * sizeof record. Copying it out avoids depending on the alignment of that
            // address.
            std::memcpy(&record, bytes.data() + 4 + i * sizeof record, sizeof record);
            // Surface i is the grid i tenths behind the first; the ray meets it at that depth.
            const Float3 position = add(ray.origin, scale(ray.direction, record.distance));
            EXPECT_NEAR(position.z, -0.1f * float(i), 1e-4f) << i;
            // The reported position is checked as well as the one rebuilt from the distance, so
            // the two fields of a record have to agree with each other.
            EXPECT_NEAR(record.position[2], -0.1f * float(i), 1e-4f);
            EXPECT_EQ(record.materialIndex, uint32_t(i % 7));
            EXPECT_EQ(record.objectIndex, uint32_t(i % 5));
            EXPECT_EQ(record.geometricNormal[2], 1.0f) << "facing the ray";
            EXPECT_EQ(record.shadingNormal[2], 1.0f);
        }
    }
}

TEST_F(TraceKernelsTest, APickThatMeetsNothingHasNoRecords)
{
    const GridScene scene;
    ASSERT_TRUE(prepare(scene.compiled.data, scene.camera));
    // The buffer starts full of sevens, so a count of zero can be read back only if the kernel
    // wrote it, even though it found nothing.
    std::vector<uint32_t> stale(kernelFormats::pickBufferBytes / 4, 7);
    const DeviceMemory buffer = harness().upload(stale);
    CUdeviceptr address = buffer.ptr;
    int32_t x = 0, y = 0;
    float epsilon = 1e-4f;
    // Checks the test's own premise: if the corner pixel's ray met a grid, an empty list would be
    // the wrong answer.
    ASSERT_FALSE(expectedAt(scene, centreRay(scene.camera, 0, 0)).hit.isHit());
    ASSERT_TRUE(harness().launch("do_pick", 1, 1, 1, 1, 0, {&address, &x, &y, &epsilon}));
    EXPECT_EQ(harness().download<uint32_t>(buffer, 1).at(0), 0u);
}

TEST_F(TraceKernelsTest, WireframeDrawsAQuadsOutlineAndDiagonal)
{
    // One quad of two triangles facing the camera, inside the film.
    const MeshAttributes quad = grid(1, 1, -0.5f, -0.5f);
    RefPtr<MeshSceneGraphNode> node = meshNode(quad);
    RefPtr<TransformSceneGraphNode> placed = transformNode(node.get(), {scaling(2.0f)});
    const kernelTest::CompiledScene compiled(placed.get());
    const KernelCamera camera = lookingAt({0, 0, 2}, {0, 0, 0}, 90, filmWidth, filmHeight);
    ASSERT_TRUE(prepare(compiled.data, camera));
    for (uint32_t s : {1u, 4u})
    {
        SCOPED_TRACE(s);
        const Film film(harness());
        // At subsampling 4 the window's width is not a whole number of the kernel's blocks: the
        // grid is rounded up and the samples past the window are skipped.
        const uint32_t windowMax[2] = {s == 4 ? 23u : filmWidth - 1, filmHeight - 1};
        Batch batch(cudaStandIn::WIREFRAME, s, wholeMin, windowMax);
        film.attach(batch);
        ASSERT_TRUE(launchBatch(harness(), batch, true));
        const std::vector<FilmPixel> pixels = harness().download<FilmPixel>(film.colour, filmWidth * filmHeight);
        auto at = [&](uint32_t x, uint32_t y) { return pixels[y * filmWidth + x]; };
        // The quad covers x in [8, 24) and y in [4, 20): at distance 2 a pixel is 1/8 unit.
        const uint32_t left = 8, right = 24, top = 4, bottom = 20;
        int outline = 0, diagonal = 0, interior = 0;
        for (uint32_t y = 0; y < filmHeight; ++y)
            for (uint32_t x = 0; x < filmWidth; ++x)
            {
                const FilmPixel p = at(x, y);
                // Pixels past a narrowed window must be untouched, weight included. At subsampling
                // 4 the launch does run samples there, since the grid is rounded up to whole
                // blocks.
                if (x > windowMax[0])
                {
                    ASSERT_EQ(p.w, 0.0f) << x << ", " << y;
                    continue;
                }
                ASSERT_EQ(p.w, 1.0f) << x << ", " << y;
                // Lines are drawn as exactly 1, while the shaded surface checked below is at most
                // 0.5, so the two cannot be confused.
                const bool edge = p.x == 1.0f;
                // A line may land one sample away from the ideal border, so the band around each
                // side is s pixels wide. At s = 4 the left side accepts x from 4 to 11 and the
                // right side x from 20 to 23.
                const bool nearOutline = (x + s >= left && x < left + s) || (x + s >= right && x < right) ||
                                         (y + s >= top && y < top + s) || (y + s >= bottom && y < bottom);
                const bool insideQuad = x >= left && x < right && y >= top && y < bottom;
                // The order of the branches matters. Line pixels near the border count as outline,
                // the remaining ones inside the quad as diagonal. A line pixel anywhere else falls
                // through to the last branch, which expects 0 and so fails.
                if (edge && nearOutline)
                    ++outline;
                else if (edge && insideQuad)
                    ++diagonal;
                else if (insideQuad)
                {
                    EXPECT_GT(p.x, 0.4f) << "a surface facing the camera";
                    EXPECT_LE(p.x, 0.5f);
                    ++interior;
                }
                else
                    EXPECT_EQ(p.x, 0.0f) << x << ", " << y;
            }
        // At subsampling 1 the quad is 16 by 16 pixels, whose border has 4 * 16 - 4 = 60 pixels.
        // Its diagonal has 16, of which the two at the corners count as outline, leaving 14
        // against a limit of 12.
        EXPECT_GE(outline, s == 1 ? 60 : 40);
        EXPECT_GE(diagonal, s == 1 ? 12 : 8);
        EXPECT_GT(interior, 40);
    }
}
