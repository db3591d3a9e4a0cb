#pragma once
// Test support for the CPU kernels: a device on the calling thread with the kernel module
// loaded, data textures bound by name to uploaded arrays, module globals written, kernels
// launched by entry name and device memory read back. Everything is released on destruction.

#include "contract/GeoMath.h"
#include "contract/ReferenceTraversal.h"
#include "cuda/CudaDevice.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/BorrowedKernelTestSupport.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/kernels/DeviceScene.h"
#include "cuda/standin/kernels/ShadingInterface.h"
#include "geometry/GeometryData.h"
#include "geometry/scene/InstanceListInfo.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/TriangleMesh.h"

#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kernelTest {

// The records of the block's own element in a test kernel that takes one input and one output
// record per block (arguments 0 and 1); null where an argument points outside device memory.
template <typename In, typename Out>
std::pair<const In*, Out*> blockRecords(cudaStandIn::BlockContext& block, void* const* arguments)
{
    const auto inputs = cudaStandIn::argument<CUdeviceptr>(arguments, 0);
    const auto outputs = cudaStandIn::argument<CUdeviceptr>(arguments, 1);
    return {block.deviceArray<In>(inputs + block.blockIdx.x * sizeof(In), 1),
            block.deviceArray<Out>(outputs + block.blockIdx.x * sizeof(Out), 1)};
}

// The shading hit where a ray meets the block's bound scene; false where it meets nothing.
inline bool shadingHitOf(cudaStandIn::BlockContext& block, const TraversalRay& ray, cudaStandIn::shading::SurfaceHit& hit)
{
    const cudaStandIn::DeviceScene scene(cudaStandIn::SceneTextures::of(block));
    const cudaStandIn::SceneHit sceneHit = scene.closestHit(ray);
    if (!sceneHit.isHit())
        return false;
    hit = cudaStandIn::shading::SurfaceHit::of(scene, sceneHit, ray.direction, cudaStandIn::shading::Wavelengths::sample(0.5f));
    return true;
}

class KernelHarness
{
public:
    explicit KernelHarness(std::uint32_t computeModel = 52) : owned(std::make_unique<CudaDevice>(0, 0)), device(*owned)
    {
        module = cudaStandIn::encodeModuleDescriptor({computeModel, cudaStandIn::allOptionalEntries});
        ready = initCudaDriver() && device.bindToThread() && device.loadModule(module.data());
    }

    // Binds textures and memory on a device someone else has bound and loaded.
    explicit KernelHarness(CudaDevice& bound) : device(bound), ready(bound.hasModule()) {}

    ~KernelHarness()
    {
        for (TextureBinding& binding : bindings)
        {
            device.unbindTexture(binding, false);
            device.resetTexture(binding);
        }
        for (DeviceMemory& memory : memories)
            device.freeMemory(memory);
        for (PitchedDeviceMemory& memory : pitchedMemories)
            device.freePitchedMemory(memory);
        if (owned)
        {
            device.unloadModule();
            device.unbindFromThread();
        }
    }

    KernelHarness(const KernelHarness&) = delete;
    KernelHarness& operator=(const KernelHarness&) = delete;

    bool isReady() const { return ready; }

    // Device memory holding a copy of the bytes (or zeros), freed with the harness.
    DeviceMemory upload(const void* data, std::uint64_t bytes)
    {
        DeviceMemory memory;
        if (!device.uploadMemory(memory, data, bytes))
            return {};
        if (data == nullptr && !device.clearMemory(memory))
            return {};
        memories.push_back(memory);
        return memory;
    }

    template <typename T>
    DeviceMemory upload(const std::vector<T>& values)
    {
        return upload(values.data(), values.size() * sizeof(T));
    }

    template <typename T>
    std::vector<T> download(const DeviceMemory& memory, std::size_t count)
    {
        std::vector<T> values(count);
        if (!device.copyMemory(values.data(), memory, false, 0, count * sizeof(T)))
            values.clear();
        return values;
    }

    // Binds a linear data texture of that name to a copy of the bytes.
    bool bindData(const std::string& name, const void* data, std::uint64_t bytes)
    {
        const TextureReference* reference = find(name);
        if (reference == nullptr || bytes == 0)
            return false;
        bindings.emplace_back(*reference);
        TextureBinding& binding = bindings.back();
        const DeviceMemory memory = upload(data, bytes);
        return !memory.empty() && device.initTexture(binding) && device.bindTextureToMemory(binding, memory, 1);
    }

    // Binds a two-dimensional data texture of that name to the bytes folded into rows of 32768
    // elements, as the render device uploads them.
    bool bindRows(const std::string& name, const void* data, std::uint64_t bytes)
    {
        const TextureReference* reference = find(name);
        if (reference == nullptr || bytes == 0)
            return false;
        bindings.emplace_back(*reference);
        TextureBinding& binding = bindings.back();
        pitchedMemories.emplace_back();
        return device.uploadPitchedRows(pitchedMemories.back(), data, std::uint32_t(reference->texelSize), bytes) &&
               device.initTexture(binding) && device.bindTextureToPitchedMemory(binding, pitchedMemories.back(), 1, 1, false, 0);
    }

    template <typename T>
    bool bindData(const std::string& name, const VersionedRef<RefVector<T>>& array)
    {
        return !array.ref || array.ref->empty() || bindData(name, array.ref->data(), array.ref->size() * sizeof(T));
    }

    // The compiled geometry's arrays on the textures the kernels read them from.
    bool bindGeometry(const GeometryData& geometry)
    {
        using dataTexture::name;
        return bindData(name(dataTexture::bvhNodes), geometry.bvhNodes) &&
               bindData(name(dataTexture::bvhIndices), geometry.primitiveRefs) &&
               bindData(name(dataTexture::primitives), geometry.primitiveData) &&
               bindData(name(dataTexture::uvData), geometry.uvData) &&
               bindData(name(dataTexture::instanceMatrices), geometry.instanceTransforms);
    }

    bool setGlobal(const char* name, const void* data, std::uint64_t bytes)
    {
        ModuleGlobal global{name, name};
        return device.initGlobal(global) && device.uploadGlobal(global, data, bytes);
    }

    bool launch(const char* entry, std::uint32_t gridX, std::uint32_t gridY, std::uint32_t blockX, std::uint32_t blockY,
                std::uint32_t sharedBytes, std::vector<void*> arguments)
    {
        KernelEntry kernel{entry, entry};
        return device.initKernel(kernel) &&
               device.launchKernel2D(kernel, gridX, gridY, blockX, blockY, sharedBytes, arguments.data(), true);
    }

private:
    std::unique_ptr<CudaDevice> owned;

public:
    CudaDevice& device;

private:
    static const TextureReference* find(const std::string& name)
    {
        for (const TextureReference& candidate : dataTextures)
            if (candidate.name == name)
                return &candidate;
        return nullptr;
    }

    std::string module;
    bool ready = false;
    std::list<TextureBinding> bindings;
    std::vector<DeviceMemory> memories;
    std::list<PitchedDeviceMemory> pitchedMemories;
};

// A scene compiled in the general case (instances, a top-level hierarchy), with its record.
struct CompiledScene
{
    std::unique_ptr<SceneGeometry> scene;
    GeometryData data;

    explicit CompiledScene(SceneGraphNode* root, std::uint64_t materialCount = 16)
        : scene(std::make_unique<SceneGeometry>(root, materialCount, 3))
    {
        scene->compile(1, nullptr, nullptr);
        if (scene->done)
            scene->toGeometryData(data);
    }
};

// The ray in an instance's mesh space at the ray's time.
inline TraversalRay meshRay(const InstanceRecord& instance, const TraversalRay& ray)
{
    return ReferenceTraversal::rayInto(
        instanceTransform::sampleOf(instanceTransform::matrixAtTime(instance.transforms.toVector(), ray.time)), ray);
}

struct ExpectedHit
{
    TraversalHit hit;
    const InstanceRecord* instance = nullptr;
    // The primitive's reference in its own mesh.
    std::uint32_t meshReference = 0;

    const Float4* records() const { return instance->entry->mesh->primitiveData.get()->data(); }
};

// The nearest surface of every primitive of every instance, ties broken as the traversal does.
inline ExpectedHit bruteForce(const InstanceListInfo& instances, const TraversalRay& ray)
{
    ExpectedHit best;
    best.hit.t = ray.tMax;
    for (const InstanceRecord& instance : instances.instances)
    {
        const TriangleMesh& mesh = *instance.entry->mesh;
        const TraversalRay local = meshRay(instance, ray);
        for (std::uint32_t reference :
             std::set<std::uint32_t>(mesh.primitiveRefs.get()->begin(), mesh.primitiveRefs.get()->end()))
        {
            float t;
            const std::uint32_t global = reference + 8u * std::uint32_t(instance.entry->primitiveDataOffset);
            if (reference == 0xFFFFFFFFu ||
                !primitiveRecord::intersect(mesh.primitiveData.get()->data(), reference, local, best.hit.t, t) ||
                !best.hit.take(t, global, instance.transformRecordOffset))
                continue;
            best.instance = &instance;
            best.meshReference = reference;
        }
    }
    if (!best.hit.isHit())
        best.hit.t = FLT_MAX;
    return best;
}

// The unit normal of a hit triangle as it stands in the world at a time (its winding's side).
inline Float3 worldTriangleNormal(const ExpectedHit& expected, float time)
{
    using namespace geomath;
    const primitiveRecord::Triangle local = primitiveRecord::triangleAt(expected.records(), expected.meshReference, time);
    const instanceTransform::Matrix m = instanceTransform::matrixAtTime(expected.instance->transforms.toVector(), time);
    const Float3 a = instanceTransform::transformPoint(m, local.a);
    return normalize(cross(sub(instanceTransform::transformPoint(m, add(local.a, local.edge1)), a),
                           sub(instanceTransform::transformPoint(m, add(local.a, local.edge2)), a)));
}

// The material and object layer indices of the hit triangle's record.
inline uint32_t recordMaterial(const ExpectedHit& expected)
{
    return primitiveRecord::triangleMaterial(expected.records(), expected.meshReference);
}
inline uint32_t recordObjectLayer(const ExpectedHit& expected)
{
    return primitiveRecord::triangleObjectLayer(expected.records(), expected.meshReference);
}

} // namespace kernelTest
