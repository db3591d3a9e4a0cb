#pragma once
// Test support for the path tracing, direct lighting and info kernels through a stand-in render
// device: scenes built from nodes (meshes on object layers, lights, environments), compiled as
// the render data compiler compiles them, rendered batch by batch as a render thread does, and
// their pass buffers read back.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cuda/CudaRenderDevice.h"
#include "cuda/CudaRenderDeviceTestSupport.h"
#include "cuda/KernelParams.h"
#include "cuda/RenderPassBuffers.h"
#include "cuda/SceneDeviceTestSupport.h"
#include "cuda/SceneUploadTestSupport.h"
#include "cuda/standin/kernels/CameraRays.h"
#include "geometry/EmissionCdfBuilder.h"
#include "geometry/SceneGeometry.h"
#include "geometry/SceneGraphTestSupport.h"
#include "render/CameraSettingsData.h"
#include "render/EnvironmentSettingsData.h"
#include "render/EnvironmentState.h"
#include "render/KernelCamera.h"
#include "render/KernelSettingsData.h"
#include "render/RenderPassIdSet.h"
#include "render/SpectralTables.h"

namespace pathTraceTest
{
using Vec3f = Zizuza::Vec3<float>;

// The camera and film size of one render.
struct View
{
    // The default up works for a camera looking down on the horizontal rectangles along z. A view
    // along y needs another up, as a direction parallel to it leaves the roll undefined.
    Vec3f position, target, up{0, 1, 0};
    float fov = 40.0f;
    uint32_t width = 16, height = 16;
};

// A pass read back: value sums with the BEAUTY weights, and the pass's coverage sums.
struct Pass
{
    uint32_t width = 0, height = 0;
    // Sums over all samples, not averages: the accessors below divide by the weight. With a sum of
    // 6 and a weight of 4 they return 1.5.
    std::vector<std::array<float, 4>> pixels;
    // The fourth component of BEAUTY's pixels, whichever pass was read, so every pass is averaged
    // over the same sample weights.
    std::vector<float> weights;
    std::vector<float> alpha;

    // Rows are packed without padding, unlike the device buffer: at width 16, pixel (3, 2) is
    // entry 35. Coordinates aren't range checked.
    size_t at(uint32_t x, uint32_t y) const { return size_t(y) * width + x; }
    double luminance(uint32_t x, uint32_t y) const
    {
        const float w = weights[at(x, y)];
        // Component 1 alone stands for the luminance. A pixel without weight gives 0 instead of a
        // division by zero.
        return w > 0 ? pixels[at(x, y)][1] / w : 0.0;
    }
    // c runs from 0 to 3. For BEAUTY itself component 3 is the weight, so it gives 1 wherever a
    // sample landed.
    double component(uint32_t x, uint32_t y, int c) const
    {
        const float w = weights[at(x, y)];
        return w > 0 ? pixels[at(x, y)][size_t(c)] / w : 0.0;
    }
    double coverage(uint32_t x, uint32_t y) const
    {
        const float w = weights[at(x, y)];
        // Coverage sums share the weights of the colour sums. An empty alpha buffer reads as no
        // coverage.
        return w > 0 && !alpha.empty() ? alpha[at(x, y)] / w : 0.0;
    }
};

inline KernelSettingsFields pathTracing()
{
    KernelSettingsFields settings;
    // render picks the device call by this number; 25 takes its last branch, the path tracing one.
    settings.nodeType = 25;
    settings.rayEpsilon = 1e-4f;
    settings.pathTermPower = 0.3f;
    settings.filterRadius = 0.5f;
    // Large enough to leave ordinary light unclamped, so expected values can be worked out without
    // the clamp.
    settings.giClamp = 1e30f;
    settings.maxDiffuseDepth = 16;
    settings.maxGlossyDepth = 16;
    settings.alphaChannel = 1;
    settings.keepEnvironment = 1;
    return settings;
}

inline KernelSettingsFields infoKernel(int32_t channel)
{
    KernelSettingsFields settings;
    // Makes render call renderInfoChannels. Settings not named here keep the defaults of the
    // struct.
    settings.nodeType = 26;
    settings.rayEpsilon = 1e-4f;
    settings.filterRadius = 0.5f;
    settings.alphaChannel = 1;
    settings.info.infoChannel = channel;
    return settings;
}

// Assertions in the void helpers end only that helper, not the test: a failed compile or prepare
// is reported, but the calls after it still run.
class PathTraceFixture : public sceneDeviceTest::SceneDeviceTest
{
protected:
    // A mesh of polygons with one material, on the render layer `layer` (none: 0).
    Node* mesh(const std::vector<Vec3f>& vertices, const std::vector<int>& perPoly, const std::vector<int>& indices,
               Node* material, int layer = 0)
    {
        // The counts in perPoly must add up to the size of indices, and each index is a zero-based
        // position in vertices.
        Node* node = add(NT_GEO_MESH);
        AttributeContainer& values = node->attributes();
        values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices.data(), vertices.size()));
        values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly.data(), perPoly.size()));
        values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices.data(), indices.size()));
        // A single name gives the mesh one material pin, the pin 0 connected below.
        geometryTest::setNames(*node, A_MATERIAL_NAMES, {"material"});
        if (layer > 0)
        {
            geometryTest::setInt(*node, A_GEOIMP_OBJECT_LAYER_IMPORT, 3);
            geometryTest::setNames(*node, A_OBJECT_NAMES, {"object"});
        }
        // Comes after the attributes are set and before the material and layer pins are used,
        // because those pins follow from the names in the attributes.
        node->evaluate(false);
        materialPin(*node, 0).connectTo(material, 0);
        if (layer > 0)
        {
            Node* objectLayer = add(NT_OBJECTLAYER);
            objectLayer->pin(P_LAYER_ID).writeInt(layer, 0);
            // Pin 1 is the object layer's: it comes after the mesh's one material pin.
            node->dynamicPinList()[1]->connectTo(objectLayer, 0);
        }
        return node;
    }

    // An axis-aligned rectangle at height z over [x0, x1] × [y0, y1]; its front faces up (+z),
    // or down when `facingDown`.
    Node* rectangle(float x0, float y0, float x1, float y1, float z, Node* material, int layer = 0,
                    bool facingDown = false)
    {
        // The order of the corners decides the front. Seen from above, 0, 1, 2, 3 runs
        // counterclockwise, so the normal is +z; 0, 3, 2, 1 turns it round. This holds for x0 < x1
        // and y0 < y1, since swapping one pair of bounds flips the face again.
        const std::vector<int> up{0, 1, 2, 3}, down{0, 3, 2, 1};
        return mesh({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {4}, facingDown ? down : up, material, layer);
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
        Node* material = emittingMaterial(power);
        // With no reflection left, the light that leaves the surface is its emission alone.
        setColour(*put(*material, P_DIFFUSE, NT_TEX_RGB), 0, 0, 0);
        return material;
    }

    Node* colourEnvironment(float r, float g, float b)
    {
        Node* environment = add(NT_ENV_TEXTURE);
        setColour(*put(*environment, P_TEXTURE, NT_TEX_RGB), r, g, b);
        // Set explicitly so that the brightness rests on the colour given.
        setFloat(*held(*environment, P_POWER), 1.0f);
        return environment;
    }

    // The scene's geometry, program and emitter tables, as the render data compiler makes them.
    void compile(Node* top, Node* environment)
    {
        // The graph must hold the scene before anything else is asked of it: the shader data, the
        // environment index and the geometry snapshot below all come from these nodes.
        graph->setNodes(top, nullptr, environment, 1);
        ASSERT_TRUE(faultsOf(graph->shaderSystem()).empty());
        graph->shaderSystem().getShaderData(shaders);
        environmentIndex = graph->shaderSystem().environmentIndex();
        std::unique_ptr<SceneGeometry> snapshot = graph->createSceneGeometry();
        snapshot->compile(1, nullptr, nullptr);
        ASSERT_TRUE(snapshot->done);
        snapshot->toGeometryData(geometry);
        // Kept for later, as both the camera upload and each job have to state it.
        noInstances = !geometry.instanceTransforms.ref;
        EmissionCdfBuilder builder;
        // May be null or empty for a scene without emitting materials; the builder is then cleared
        // instead of built.
        const RefPtr<RefVector<EmitterMaterialData>> materials = graph->emitterMaterials();
        if (materials && !materials->empty())
            builder.build(snapshot->instances, std::vector<EmitterMaterialData>(materials->begin(), materials->end()), 1,
                          nullptr);
        else
            builder.clear(1);
        // Reached from both branches, so prepare also has tables to upload when the scene has no
        // lights.
        builder.copyTo(emitters);
    }

    // Everything a render thread gives its device before the first batch.
    void prepare(const View& view, const RenderPassIdSet& passes)
    {
        constexpr int emissionCdfTexture = 8, emitterRecordsTexture = 9, emitterMaterialsTexture = 10;
        const SpectralTables& tables = spectralTables();
        ASSERT_TRUE(device->uploadTransferTables(tables.cmfTable.data()));
        ASSERT_TRUE(device->uploadColorTables(tables.rgbSpectrumTables[0].data(), tables.rgbSpectrumTables[1].data()));
        ASSERT_TRUE(sceneUploadTest::uploadGeometry(*device, geometry));
        ASSERT_TRUE(sceneUploadTest::uploadShaders(*device, shaders));
        ASSERT_TRUE(sceneUploadTest::uploadArray(*device, emissionCdfTexture, emitters.cdf));
        ASSERT_TRUE(sceneUploadTest::uploadArray(*device, emitterRecordsTexture, emitters.emitters));
        ASSERT_TRUE(sceneUploadTest::uploadArray(*device, emitterMaterialsTexture, emitters.materialWeights));
        EnvironmentSettingsFields fields;
        // Without a compiled environment the record has node type 0 and is marked black, so no
        // light comes from outside the scene.
        fields.nodeType = environmentIndex == noneOperand ? 0 : 37;
        fields.black = environmentIndex == noneOperand ? 1 : 0;
        fields.shaderIndex = int16_t(environmentIndex);
        fields.samplingChangeLevel = 1;
        EnvironmentSettingsData record;
        record.setPayload(fields);
        EnvironmentState state;
        // The sun and sky model passed to the upload is taken from the state, so the record has to
        // be applied first.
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
        // Starts from a fresh camera so that nothing of an earlier view remains. It stays in the
        // fixture because pixelOf projects through it.
        kernelCamera = KernelCamera();
        kernelCamera.setFromSettings(cameraSettings);
        kernelCamera.setResolution(view.width, view.height);
        ASSERT_TRUE(device->uploadCamera(kernelCamera, view.width, view.height, false, noInstances));
        ASSERT_TRUE(device->setFilm(view.width, view.height, true, passes, false));
        // Each prepare starts from an empty film. Without this, a second render in the same test
        // would add to the sums of the first.
        device->clearFilm(nullptr);
    }

    // A daylight environment in place of the compiled one (after prepare).
    void useDaylight(const Vec3f& sunDirection, int32_t model, const Vec3f& skyColour, const Vec3f& sunsetColour)
    {
        // Replaces only the environment on the device; the film, camera and scene stay. The next
        // prepare uploads the compiled environment again.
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
        fields.shaderIndex = -1;
        EnvironmentSettingsData record;
        record.setPayload(fields);
        EnvironmentState state;
        state.update(record);
        ASSERT_TRUE(device->uploadEnvironment(state, state.sunSkyModel(), true));
    }

    // Batches of one sample per pixel as the render thread runs them; `adjust` may change each
    // batch's job (render layer, sample block).
    void render(const KernelSettingsFields& fields, const View& view, int batches,
                const std::function<void(KernelJob&, int batch)>& adjust = {})
    {
        KernelSettingsData settings;
        settings.setPayload(fields);
        for (int batch = 0; batch < batches; ++batch)
        {
            KernelJob job;
            job.noInstances = noInstances;
            job.emitterInfo[0] = emitters.emitterCount;
            job.emitterInfo[1] = emitters.emitterMeshCount;
            // The maxima are inclusive while windowSize is a count: a width of 16 gives 15 and
            // 16.0. The view must not be empty, since 0 - 1 wraps round in unsigned arithmetic.
            job.workItem.regionMax[0] = job.workItem.windowMax[0] = view.width - 1;
            job.workItem.regionMax[1] = job.workItem.windowMax[1] = view.height - 1;
            job.workItem.windowSize[0] = float(view.width);
            job.workItem.windowSize[1] = float(view.height);
            // The samples already in the film, given one per batch: 0 for the first, 3 for the
            // fourth. It restarts at 0 with each call of render, even if the film wasn't cleared
            // in between.
            job.weightedSamples = float(batch);
            // Runs after the defaults are filled in, so whatever it sets in the job wins.
            if (adjust)
                adjust(job, batch);
            float samples = 0;
            bool rendered = false;
            // Node types other than 26 and 24 go to the path tracer.
            if (settings.nodeType == 26)
                rendered = device->renderInfoChannels(settings, job, nullptr, samples);
            else if (settings.nodeType == 24)
                rendered = device->renderDirectLighting(settings, job, nullptr, samples);
            else
                rendered = device->renderPathTracing(settings, job, nullptr, samples);
            ASSERT_TRUE(rendered);
            // Checks that the batch added exactly one sample, which the count in weightedSamples
            // relies on.
            ASSERT_EQ(samples, 1.0f);
        }
    }

    // The rows of a pass buffer, which may hold more rows and columns than the film shows.
    template <typename T>
    std::vector<T> download(const PitchedDeviceMemory& buffer, const View& view)
    {
        // Sized by the buffer, not the view, and T must match the buffer's element: four floats
        // for colour passes, one for alpha.
        std::vector<T> all(size_t(buffer.width) * buffer.height);
        // EXPECT instead of ASSERT, because a fatal assertion can't return from a function with a
        // result. After a failed copy the test is marked failed and goes on.
        EXPECT_TRUE(device->copyPitchedMemory(all.data(), buffer.width * sizeof(T), buffer, false));
        std::vector<T> shown;
        // Steps by the buffer's width but keeps the view's: with a buffer 64 wide and a view of
        // 16, row 2 is elements 128 to 143.
        for (uint32_t y = 0; y < view.height; ++y)
            shown.insert(shown.end(), all.begin() + std::ptrdiff_t(size_t(y) * buffer.width),
                         all.begin() + std::ptrdiff_t(size_t(y) * buffer.width + view.width));
        return shown;
    }

    // A pass with its own alpha buffer when it has one (the black shadow passes), else BEAUTY's.
    Pass read(RenderPassId pass, const View& view)
    {
        Pass film;
        film.width = view.width;
        film.height = view.height;
        film.pixels = download<std::array<float, 4>>(device->filmBuffers().buffer(pass), view);
        // Downloads BEAUTY even if another pass is asked for, so the film needs that buffer in
        // every render that is read.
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
        // Projects with the camera set by prepare, so that has to run first.
        float x = -1, y = -1;
        EXPECT_TRUE(cudaStandIn::CameraRays(kernelCamera.kernelImage()).project({point.x, point.y, point.z}, 0, 0.0f, x, y));
        // Truncates to the pixel that contains the point: 3.7 becomes 3. Negative positions become
        // 0, but there is no upper limit, so a point beyond the right or bottom edge gives an
        // index outside the film.
        return {uint32_t(std::max(0.0f, x)), uint32_t(std::max(0.0f, y))};
    }

    template <typename Work>
    void onDevice(Work work)
    {
        // The work runs on the device's render thread with the device bound. A fatal assertion
        // inside it returns from the work only, so unbind still follows; if bind fails, neither
        // runs.
        renderDeviceTest::onRenderThread(*device, [&] {
            ASSERT_TRUE(device->bind());
            work();
            EXPECT_TRUE(device->unbind());
        });
    }

    // The host copies written by compile and uploaded by prepare.
    GeometryData geometry;
    ShaderData shaders;
    EmitterData emitters;
    uint16_t environmentIndex = noneOperand;
    bool noInstances = true;
    KernelCamera kernelCamera;
};

} // namespace pathTraceTest
