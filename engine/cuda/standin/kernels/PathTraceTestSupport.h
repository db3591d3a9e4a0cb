#pragma once
// Test support for the path tracing, direct lighting and info kernels through a stand-in render
// device: scenes built from nodes (meshes on object layers, lights, environments), compiled as
// the render data compiler compiles them, rendered batch by batch as a render thread does, and
// their pass buffers read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "base/FileName.h"
#include "base/ResourceData.h"
#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/KernelParams.h"
#include "cuda/KernelSetTestSupport.h"
#include "cuda/RenderPassBuffers.h"
#include "cuda/SceneDeviceTestSupport.h"
#include "cuda/SceneUploadTestSupport.h"
#include "cuda/standin/kernels/CameraRays.h"
#include "cuda/standin/kernels/KernelFormats.h"
#include "geometry/scene/PolygonLightingTestSupport.h"
#include "geometry/emission/EmissionCdfBuilder.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/SceneGraphTest.h"
#include "render/CameraSettingsData.h"
#include "render/EnvironmentSettingsData.h"
#include "render/EnvironmentState.h"
#include "render/KernelCamera.h"
#include "render/KernelSettingsData.h"
#include "image/RenderPassCatalogue.h"
#include "image/ImageType.h"
#include "image/RenderPassIdSet.h"
#include "render/SpectralTables.h"

namespace pathTraceTest
{
using Vec3f = Zizuza::Vec3<float>;

// The same view has to go to prepare, render and read: prepare sizes the film by it, the jobs take
// their region from it, and download cuts the rows to it.
struct CameraView
{
    // The braces belong to up alone. +y suits the sphere helper, whose poles lie on the y axis;
    // scenes on a floor in the xy plane take lookingDownAt instead.
    Vec3f position, target, up{0, 1, 0};
    float fov = 40.0f;
    uint32_t width = 16, height = 16;
};

// A camera over scenes whose up is +z.
inline CameraView lookingDownAt(const Vec3f& position, const Vec3f& target, float fov, uint32_t size = 16)
{
    CameraView view;
    view.position = position;
    view.target = target;
    view.up = {0, 0, 1};
    view.fov = fov;
    // One size for both sides, so the film is square.
    view.width = view.height = size;
    return view;
}

// A pass read back: value sums with the BEAUTY weights, and the pass's coverage sums.
struct PassFilm
{
    // The vectors are stored row by row and hold width × height entries once read has filled them.
    uint32_t width = 0, height = 0;
    std::vector<std::array<float, 4>> pixels;
    // One weight per pixel, taken from the fourth component of BEAUTY whichever pass the values
    // come from.
    std::vector<float> weights;
    // Sums like the pixels, so they need the same division by weight; left empty, coverage reports
    // 0.
    std::vector<float> alpha;

    // With a width of 16, pixel (3, 2) is entry 2 × 16 + 3 = 35. The cast comes before the
    // product, which is then formed in size_t. Neither coordinate is checked against the film.
    size_t at(uint32_t x, uint32_t y) const { return size_t(y) * width + x; }
    // The second component is Y, the luminance of an XYZ value. A sum of 6 under a weight of 4
    // reads 1.5, and a pixel that got no sample reads 0 instead of dividing by zero.
    double luminance(uint32_t x, uint32_t y) const
    {
        const float w = weights[at(x, y)];
        return w > 0 ? pixels[at(x, y)][1] / w : 0.0;
    }
    // c picks one of the four stored components and must lie in 0 to 3; it is not checked.
    double component(uint32_t x, uint32_t y, int c) const
    {
        const float w = weights[at(x, y)];
        return w > 0 ? pixels[at(x, y)][size_t(c)] / w : 0.0;
    }
    double coverage(uint32_t x, uint32_t y) const
    {
        const float w = weights[at(x, y)];
        return w > 0 && !alpha.empty() ? alpha[at(x, y)] / w : 0.0;
    }
    // Each pixel is divided by its own weight first, so all count alike however many samples they
    // got. A pixel without samples counts as black and lowers the mean, and the film must have at
    // least one pixel.
    double meanLuminance() const
    {
        double sum = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                sum += luminance(x, y);
        return sum / (double(width) * height);
    }
};

// Settings under which a result can be compared with a computed value: depth limits well above a
// few bounces, no caustic blur and a clamp out of reach. Type 24 turns them into direct lighting
// settings; render chooses the device call by the same number.
inline KernelSettingsFields pathTracingSettings(int32_t nodeType = 25)
{
    KernelSettingsFields settings;
    settings.nodeType = nodeType;
    settings.rayEpsilon = 1e-4f;
    settings.pathTermPower = 0.3f;
    // Half a pixel to either side of the centre, so a sample spreads over its own pixel and a test
    // can reason about one pixel at a time.
    settings.filterRadius = 0.5f;
    settings.causticBlur = 0.0f;
    // Light that bounced more than once is scaled down above this limit, which would take energy
    // from the sums a test adds up; no ordinary scene comes near 1e30.
    settings.giClamp = 1e30f;
    settings.maxDiffuseDepth = 16;
    settings.maxGlossyDepth = 16;
    settings.alphaChannel = 1;
    // With an alpha channel and without this flag, the path tracer drops the environment where the
    // camera sees it directly. Both are set, so a test can read coverage and background from one
    // render.
    settings.keepEnvironment = 1;
    if (nodeType == 24)
    {
        // Direct lighting: what the host writes for its own kernel.
        settings.causticBlur = 1.0f;
        // Direct lighting counts mirror, glossy and diffuse bounces each against its own limit,
        // where path tracing lets mirror and glossy bounces share one.
        settings.directLighting.specularDepth = 5;
        settings.directLighting.glossyDepth = 2;
        settings.directLighting.diffuseDepth = 1;
        settings.directLighting.giMode = 0;
        settings.maxDiffuseDepth = 5;
    }
    return settings;
}

// The channel number decides what the kernel writes; fields not set here keep the defaults of
// KernelSettingsFields. Type 26 is what makes render call renderInfoChannels.
inline KernelSettingsFields infoKernel(int32_t channel)
{
    KernelSettingsFields settings;
    settings.nodeType = 26;
    settings.rayEpsilon = 1e-4f;
    settings.filterRadius = 0.5f;
    settings.alphaChannel = 1;
    settings.info.infoChannel = channel;
    return settings;
}

// A scene graph and one bound stand-in device with the colour tables of a render thread.
class PathTraceSceneTest : public sceneDeviceTest::SceneDeviceTest
{
protected:
    // A mesh of polygons with one material, on the render layer `layer` (none: 0).
    Node* mesh(const std::vector<Vec3f>& vertices, const std::vector<int>& perPoly, const std::vector<int>& indices,
               Node* material, int layer = 0)
    {
        // perPoly holds the corner count of each polygon and indices the corners of all polygons
        // one after another, so the counts must add up to the number of indices: a single
        // rectangle is {4} with four indices.
        Node* node = add(NT_GEO_MESH);
        if (layer > 0)
        {
            // Set before the polygons go in, for meshes on a numbered layer only. A mesh with
            // layer 0 gets neither these attributes nor an object layer node.
            geometryTest::setInt(*node, A_GEOIMP_OBJECT_LAYER_IMPORT, 3);
            geometryTest::setNames(*node, A_OBJECT_NAMES, {"object"});
        }
        sceneNodesTest::setPolygons(*node, vertices, perPoly, indices);
        materialPin(*node, 0).connectTo(material, 0);
        if (layer > 0)
        {
            Node* objectLayer = add(NT_OBJECTLAYER);
            objectLayer->pin(P_LAYER_ID).writeInt(layer, 0);
            // The object layer goes on the second dynamic pin, so the node must have at least two
            // of them by now.
            node->dynamicPinList()[1]->connectTo(objectLayer, 0);
        }
        return node;
    }

    // An axis-aligned rectangle at height z over [x0, x1] × [y0, y1]; its front faces up (+z),
    // or down when `facingDown`.
    Node* rectangle(float x0, float y0, float x1, float y1, float z, Node* material, int layer = 0,
                    bool facingDown = false)
    {
        // The order of the corners decides the front. 0, 1, 2, 3 runs counter-clockwise seen from
        // above, which gives a +z normal as long as x0 < x1 and y0 < y1; swapping one pair of
        // bounds would turn the front round.
        const std::vector<int> up{0, 1, 2, 3}, down{0, 3, 2, 1};
        return mesh({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {4}, facingDown ? down : up, material, layer);
    }

    // A light over the scene: a rectangle whose front, where it emits, faces down.
    Node* ceilingLight(float x0, float y0, float x1, float y1, float z, float power)
    {
        return rectangle(x0, y0, x1, y1, z, emitter(power), 0, true);
    }

    // A closed axis-aligned box over [low, high], its faces pointing out.
    Node* box(const Vec3f& low, const Vec3f& high, Node* material)
    {
        // Corners 0 to 3 go round the bottom counter-clockwise seen from above and 4 to 7 round
        // the top in the same order, so corner i + 4 lies above corner i. low must be below high
        // on every axis for the faces to point out.
        std::vector<Vec3f> corners;
        for (float z : {low.z, high.z})
            for (const auto& xy : {std::array<float, 2>{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}})
                corners.push_back({xy[0], xy[1], z});
        // Six quads in the order bottom, top, low y, high y, low x, high x. The bottom runs 0, 3,
        // 2, 1, against the order of the top, because its normal has to be -z.
        return mesh(corners, {4, 4, 4, 4, 4, 4},
                    {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 3, 7, 6, 2, 0, 4, 7, 3, 1, 2, 6, 5}, material);
    }

    // Poles on the y axis, with quads between the rings and triangles at the poles. The defaults
    // give 1 + 23 × 48 + 1 = 1106 vertices and 48 × 24 = 1152 polygons. The vertices lie on the
    // sphere and the flat faces slightly inside it, so a measured radius comes out a little short.
    // It takes at least two rings and three segments to close.
    Node* sphere(float radius, Node* material, int rings = 24, int segments = 48)
    {
        std::vector<Vec3f> vertices{{0, radius, 0}};
        for (int ring = 1; ring < rings; ++ring)
        {
            // Ring 0 and ring `rings` would be the poles, each of which is a single vertex of its
            // own; hence the loop runs from 1 to rings - 1.
            const double theta = M_PI * ring / rings;
            for (int s = 0; s < segments; ++s)
            {
                const double phi = 2.0 * M_PI * s / segments;
                vertices.push_back({float(radius * std::sin(theta) * std::cos(phi)), float(radius * std::cos(theta)),
                                    float(radius * std::sin(theta) * std::sin(phi))});
            }
        }
        vertices.push_back({0, -radius, 0});
        const int bottom = int(vertices.size()) - 1;
        // Ring 1 starts at index 1, after the top pole. With 48 segments, ring 2 at segment 3 is 1
        // + 48 + 3 = 52, and segment 48 wraps to segment 0, which closes the seam without doubled
        // vertices.
        auto ringVertex = [&](int ring, int s) { return 1 + (ring - 1) * segments + (s % segments); };
        std::vector<int> perPoly, indices;
        for (int s = 0; s < segments; ++s)
        {
            perPoly.push_back(3);
            // s + 1 comes before s here and after it at the bottom pole: seen from outside, both
            // then run counter-clockwise and the normals point out.
            indices.insert(indices.end(), {0, ringVertex(1, s + 1), ringVertex(1, s)});
            for (int ring = 1; ring + 1 < rings; ++ring)
            {
                perPoly.push_back(4);
                indices.insert(indices.end(), {ringVertex(ring, s), ringVertex(ring, s + 1), ringVertex(ring + 1, s + 1),
                                               ringVertex(ring + 1, s)});
            }
            perPoly.push_back(3);
            indices.insert(indices.end(), {bottom, ringVertex(rings - 1, s), ringVertex(rings - 1, s + 1)});
        }
        return mesh(vertices, perPoly, indices, material);
    }

    Node* diffuse(float r, float g, float b)
    {
        Node* material = add(NT_MAT_DIFFUSE);
        setColour(*put(*material, P_DIFFUSE, NT_TEX_RGB), r, g, b);
        return material;
    }

    // A black diffuse surface that emits (a black body of that power).
    Node* emitter(float power)
    {
        // The black diffuse colour leaves emission as the only light off the surface, so a reading
        // on the light itself holds no reflected share.
        Node* material = emittingMaterial(power);
        setColour(*put(*material, P_DIFFUSE, NT_TEX_RGB), 0, 0, 0);
        return material;
    }

    // The same radiance from every direction, with the power at 1 so that the colour alone sets
    // it.
    Node* colourEnvironment(float r, float g, float b)
    {
        Node* environment = add(NT_ENV_TEXTURE);
        setColour(*put(*environment, P_TEXTURE, NT_TEX_RGB), r, g, b);
        setFloat(*held(*environment, P_POWER), 1.0f);
        return environment;
    }

    // An environment of an HDR image (RGBA floats, rows bottom-up) in spherical projection.
    Node* imageEnvironment(int width, int height, const std::vector<float>& rgba)
    {
        // rgba must hold width × height × 4 floats, which is not checked here: a 4 × 2 image takes
        // 32 floats.
        Node* image = add(NT_TEX_IMAGE);
        put(*image, P_PROJECTION, NT_PROJ_SPHERICAL);
        // A gamma of 1 leaves the stored values linear, so the radiance a test expects is the
        // number it wrote.
        setFloat(*held(*image, P_GAMMA), 1.0f);
        AttributeContainer& values = image->attributes();
        // The attribute takes bytes, so the length is the float count times 4: 32 floats become
        // 128 bytes.
        values.valueById(A_BUFFER).setByteArray(
            ConstRefArray<unsigned char>::copyOf(reinterpret_cast<const unsigned char*>(rgba.data()), rgba.size() * 4));
        values.valueById(A_SIZE).setInt2({width, height});
        values.valueById(A_TYPE).setInt(HDR_RGBA);
        Node* environment = add(NT_ENV_TEXTURE);
        environment->pin(P_TEXTURE).connectTo(image, 0);
        setFloat(*held(*environment, P_POWER), 1.0f);
        return environment;
    }

    // The scene's geometry, program and emitter tables, as the render data compiler makes them.
    void compile(Node* top, Node* environment)
    {
        // The nodes are set and the shaders built before the geometry snapshot is taken. A failure
        // on the way returns early and leaves the later members as they were.
        graph->setNodes(top, nullptr, environment, 1);
        ASSERT_TRUE(faultsOf(graph->shaderSystem()).empty());
        graph->shaderSystem().getShaderData(shaders);
        environmentIndex = graph->shaderSystem().environmentIndex();
        std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
        snapshot->compile(1, nullptr, nullptr);
        ASSERT_TRUE(snapshot->done);
        snapshot->toGeometryData(geometry);
        // Both the camera upload in prepare and every job are told this, so the two agree on
        // whether the geometry has instance transforms.
        noInstances = !geometry.instanceTransforms.ref;
        EmissionCdfBuilder builder;
        const RefPtr<RefVector<EmitterMaterialData>> materials = graph->emitterMaterials();
        // No material list and an empty one both mean a scene without lights. The builder is then
        // cleared and still copied out, so that compiling such a scene after a lit one does not
        // leave the old emitters in place.
        if (materials && !materials->empty())
            builder.build(snapshot->instances, std::vector<EmitterMaterialData>(materials->begin(), materials->end()), 1,
                          nullptr);
        else
            builder.clear(1);
        builder.copyTo(emitters);
    }

    // Everything a render thread gives its device before the first batch.
    void prepare(const CameraView& view, const RenderPassIdSet& passes, uint32_t samplingWidth = 0, uint32_t samplingHeight = 0)
    {
        // The colour tables, then the scene, environment, camera and film; each upload must
        // succeed before the next one starts.
        const SpectralTables& tables = spectralTables();
        ASSERT_TRUE(device->uploadTransferTables(tables.cmfTable.data()));
        ASSERT_TRUE(device->uploadColorTables(tables.rgbSpectrumTables[0].data(), tables.rgbSpectrumTables[1].data()));
        ASSERT_TRUE(sceneUploadTest::uploadGeometry(*device, geometry));
        ASSERT_TRUE(sceneUploadTest::uploadShaders(*device, shaders));
        ASSERT_TRUE(sceneUploadTest::uploadArray<dataTexture::emissionCdf>(*device, emitters.cdf));
        ASSERT_TRUE(sceneUploadTest::uploadArray<dataTexture::emitterVertices>(*device, emitters.emitters));
        ASSERT_TRUE(sceneUploadTest::uploadArray<dataTexture::emitterMaterials>(*device, emitters.materialWeights));
        EnvironmentSettingsFields fields;
        // Without a compiled environment the record is type 0 and black; otherwise the environment
        // is evaluated through the shader at environmentIndex.
        fields.nodeType = environmentIndex == noneOperand ? 0 : 37;
        fields.black = environmentIndex == noneOperand ? 1 : 0;
        fields.shaderIndex = int16_t(environmentIndex);
        fields.samplingSize[0] = int32_t(samplingWidth);
        fields.samplingSize[1] = int32_t(samplingHeight);
        fields.samplingChangeLevel = 1;
        EnvironmentSettingsData record;
        record.setPayload(fields);
        EnvironmentState state;
        state.update(record);
        ASSERT_TRUE(device->uploadEnvironment(state, state.sunSkyModel(), true));
        CameraSettingsFields camera;
        camera.nodeType = 13;
        camera.fov = view.fov;
        camera.pixelAspectRatio = 1.0f;
        camera.focalDepth = 1.0f;
        camera.position = view.position;
        camera.target = view.target;
        camera.up = view.up;
        CameraSettingsData cameraSettings;
        cameraSettings.setPayload(camera);
        // Reset first, so nothing of an earlier view carries over when a test prepares twice. The
        // member outlives the call because pixelOf projects with it.
        kernelCamera = KernelCamera();
        kernelCamera.setFromSettings(cameraSettings);
        kernelCamera.setResolution(view.width, view.height);
        ASSERT_TRUE(device->uploadCamera(kernelCamera, view.width, view.height, false, noInstances));
        ASSERT_TRUE(device->setFilm(view.width, view.height, true, passes, false));
        // The batches add to the film, so its sums have to start from zero.
        device->clearFilm(nullptr);
    }

    // A daylight environment in place of the compiled one (after prepare).
    void useDaylight(const Vec3f& sunDirection, int32_t model, const Vec3f& skyColour, const Vec3f& sunsetColour)
    {
        // prepare uploads an environment itself and would replace this one if it ran later.
        // Geometry, camera and film stay as they are, samples already in the film included.
        EnvironmentSettingsFields fields;
        fields.nodeType = 14;
        fields.black = 0;
        fields.sunDirection = sunDirection;
        fields.turbidity = 2.5f;
        fields.power = 1.0f;
        fields.sunSize = 1.0f;
        fields.model = model;
        fields.skyColor = skyColour;
        fields.sunsetColor = sunsetColour;
        // Daylight comes from the sun and sky model, so no compiled shader is named.
        fields.shaderIndex = -1;
        EnvironmentSettingsData record;
        record.setPayload(fields);
        EnvironmentState state;
        state.update(record);
        ASSERT_TRUE(device->uploadEnvironment(state, state.sunSkyModel(), true));
    }

    // A batch over the whole film of the view, with the compiled scene's emitters.
    KernelJob wholeViewJob(const CameraView& view) const
    {
        // Builds the job from the counts and the instance flag that compile stored; without
        // emitters both counts are those of the cleared tables.
        KernelJob job;
        job.noInstances = noInstances;
        job.emitterInfo[0] = emitters.emitterCount;
        job.emitterInfo[1] = emitters.emitterMeshCount;
        // The maxima are inclusive, so a width of 16 gives 15, while the window size below is the
        // full 16. A view of width 0 would wrap round to the largest 32-bit number.
        job.workItem.regionMax[0] = job.workItem.windowMax[0] = view.width - 1;
        job.workItem.regionMax[1] = job.workItem.windowMax[1] = view.height - 1;
        job.workItem.windowSize[0] = float(view.width);
        job.workItem.windowSize[1] = float(view.height);
        return job;
    }

    // Batches of one sample per pixel as the render thread runs them; `adjust` may change each
    // batch's job (render layer, sample block).
    void render(const KernelSettingsFields& fields, const CameraView& view, int batches,
                const std::function<void(KernelJob&, int batch)>& adjust = {})
    {
        KernelSettingsData settings;
        settings.setPayload(fields);
        for (int batch = 0; batch < batches; ++batch)
        {
            // A new job for every batch, so what `adjust` changes in one batch does not reach the
            // next.
            KernelJob job = wholeViewJob(view);
            // The samples each pixel has had before this batch: 0 for the first, 3 for the fourth.
            // The count restarts with every call of render, and `adjust` runs afterwards so that a
            // test may override it.
            job.weightedSamples = float(batch);
            if (adjust)
                adjust(job, batch);
            float samples = 0;
            bool rendered = false;
            // Types 26 and 24 have calls of their own; any other type is path traced.
            if (settings.nodeType == 26)
                rendered = device->renderInfoChannels(settings, job, nullptr, samples);
            else if (settings.nodeType == 24)
                rendered = device->renderDirectLighting(settings, job, nullptr, samples);
            else
                rendered = device->renderPathTracing(settings, job, nullptr, samples);
            ASSERT_TRUE(rendered);
            // The counts given to the jobs rest on one sample per pixel and batch, so a batch that
            // reports anything else ends the run.
            ASSERT_EQ(samples, 1.0f);
        }
    }

    // The rows of a pass buffer, which may hold more rows and columns than the film shows.
    template <typename T>
    std::vector<T> download(const PitchedDeviceMemory& buffer, const CameraView& view)
    {
        // Copies the whole buffer in its own width and cuts it down afterwards. T must be the
        // buffer's element type. A failed copy only records a test failure, and a vector of the
        // expected size still comes back.
        std::vector<T> all(size_t(buffer.width) * buffer.height);
        EXPECT_TRUE(device->copyPitchedMemory(all.data(), buffer.width * sizeof(T), buffer, false));
        std::vector<T> shown;
        // Rows start buffer.width apart, not view.width: in a buffer 32 wide, row 2 of a view 16
        // wide is entries 64 to 79. The view must fit inside the buffer.
        for (uint32_t y = 0; y < view.height; ++y)
            shown.insert(shown.end(), all.begin() + std::ptrdiff_t(size_t(y) * buffer.width),
                         all.begin() + std::ptrdiff_t(size_t(y) * buffer.width + view.width));
        return shown;
    }

    // A pass with its own alpha buffer when it has one (the black shadow passes), else BEAUTY's.
    PassFilm read(RenderPassId pass, const CameraView& view)
    {
        PassFilm film;
        film.width = view.width;
        film.height = view.height;
        film.pixels = download<std::array<float, 4>>(device->filmBuffers().buffer(pass), view);
        // The sample weight is in BEAUTY's fourth component, and every pass is divided by it.
        for (const auto& p : download<std::array<float, 4>>(device->filmBuffers().buffer(RENDER_PASS_BEAUTY), view))
            film.weights.push_back(p[3]);
        PitchedDeviceMemory alpha;
        if (!device->alphaBuffers().find(pass, alpha))
            alpha = device->alphaBuffers().buffer(RENDER_PASS_BEAUTY);
        film.alpha = download<float>(alpha, view);
        return film;
    }

    // The film pixel that shows a world point.
    std::array<uint32_t, 2> pixelOf(const Vec3f& point) const
    {
        // Needs the camera that prepare set. A point that cannot be projected fails the test.
        // Negative coordinates become 0 before the cast, since converting them to unsigned is
        // undefined; there is no upper bound, so a point beyond the far edges gives a pixel
        // outside the film.
        float x = -1, y = -1;
        EXPECT_TRUE(cudaStandIn::CameraRays(kernelCamera.kernelImage()).project({point.x, point.y, point.z}, 0, 0.0f, x, y));
        return {uint32_t(std::max(0.0f, x)), uint32_t(std::max(0.0f, y))};
    }

    uint64_t droppedSamples()
    {
        const kernelGlobal::Declaration& dropped = kernelGlobal::table[kernelGlobal::droppedSamples];
        ModuleGlobal global{dropped.name, dropped.label};
        // Starts with all bits set, so a copy that wrote nothing cannot pass for a count of zero.
        uint64_t count = ~uint64_t{0};
        // This fills in the address and size that the copy below reads, so it has to come first.
        EXPECT_TRUE(device->initGlobal(global));
        EXPECT_TRUE(device->copyMemory(&count, DeviceMemory{global.ptr, global.size}, false));
        device->resetGlobal(global);
        return count;
    }

    // Runs `work` on a render thread with the device bound. If binding fails, `work` is not run. A
    // fatal assertion inside `work` returns from `work` alone, so the device is unbound all the
    // same.
    template <typename Work>
    void onDevice(Work work)
    {
        renderDeviceTest::onRenderThread(*device, [&] {
            ASSERT_TRUE(device->bind());
            work();
            EXPECT_TRUE(device->unbind());
        });
    }

    // This and the members below are compile's results, which prepare uploads; compiling again
    // replaces them but does not touch what the device already holds.
    GeometryData geometry;
    ShaderData shaders;
    EmitterData emitters;
    // noneOperand stands for a scene without an environment, for which prepare uploads a black
    // one.
    uint16_t environmentIndex = noneOperand;
    bool noInstances = true;
    KernelCamera kernelCamera;
};
} // namespace pathTraceTest
