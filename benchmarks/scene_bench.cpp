// The scene compile against Embree 3 in the same run. First one mesh of the given number of
// triangles (a height field) compiled as a scene: time and memory per triangle (peak and kept
// resident growth), at the production thread limit. Then the top level: our SAH instance
// builder and Embree's binary rtcBuildBVH (medium quality) over the same boxes of the given
// number of scattered instances at each given thread count, best of three each (wall and CPU
// time of all threads), with our speed-up against our build at the first thread count of the
// same run. Then an instanced scene (scattered copies of two meshes, compiled by SceneGeometry)
// is traced through the reference traversal of the combined arrays, through the CPU kernels'
// binary SIMD walk of the same arrays, through the kernels' wide walk of the layout made from
// them (in blocks of 1024 rays, as a kernel block walks it: with the write generations a launch
// hands it, and without them, each block then checking the parts it uses against the arrays; and
// in one block), all of which must give the same hits, and through
// Embree's two-level instance scene (rtcIntersect1), with the rays whose hits disagree counted.
// Every row carries the one-minute load average it was measured under. Prints Markdown tables.
//
//   scene_bench [instances] [triangles] [threads ...]   (defaults: 1000000 1000000 1 2 4 8)

#include <embree3/rtcore.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BuildMeasures.h"
#include "EmbreeTrace.h"
#include "TerrainMesh.h"
#include "contract/InstanceTransform.h"
#include "contract/ReferenceTraversal.h"
#include "cuda/standin/kernels/SimdTraversal.h"
#include "cuda/standin/kernels/WideTraversal.h"
#include "geometry/DeferredRelease.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/MeshAttributesTestSupport.h"

namespace sceneBench
{
using Clock = std::chrono::steady_clock;
using Matrix = Zizuza::Matrix<float>;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double residentBytes()
{
    std::ifstream file("/proc/self/statm");
    double size = 0.0, resident = 0.0;
    file >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

// Random placements of a unit-sized mesh in a cube of side 'extent': rotation about z, scale
// 0.5 .. 2, translation.
std::vector<Matrix> scatterTransforms(size_t count, float extent, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(0.0f, extent), angle(0.0f, 6.2831853f), size(0.5f, 2.0f);
    std::vector<Matrix> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(sceneTest::rotationZ(angle(random), position(random), position(random), position(random))
                      * sceneTest::scaling(size(random)));
    return out;
}

std::vector<Aabb> instanceBoxes(const std::vector<Matrix>& transforms)
{
    std::vector<Aabb> boxes;
    boxes.reserve(transforms.size());
    for (const Matrix& m : transforms)
    {
        Aabb box;
        for (int corner = 0; corner < 8; ++corner)
            box.grow(instanceTransform::transformPoint(m, {float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)}));
        boxes.push_back(box);
    }
    return boxes;
}

// The best of three builds: its wall time and the CPU time it cost.
struct Timing
{
    double seconds = 1e30, cpu = 0.0;

    void keepBest(Clock::time_point start, double cpuStart)
    {
        const double wall = secondsSince(start), used = cpuSeconds() - cpuStart;
        if (wall < seconds)
            seconds = wall, cpu = used;
    }
};

Timing ourBuild(const std::vector<Aabb>& boxes, int threads)
{
    Timing best;
    for (int round = 0; round < 3; ++round)
    {
        Bvh::Builder builder;
        builder.threadLimit = threads;
        builder.method = Bvh::Builder::SAH;
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
        best.keepBest(start, cpuStart);
    }
    return best;
}

struct EmbreeNode
{
    void* children[2] = {nullptr, nullptr};
    RTCBounds bounds[2];
};

void* createNode(RTCThreadLocalAllocator allocator, unsigned int, void*)
{
    return new (rtcThreadLocalAlloc(allocator, sizeof(EmbreeNode), 16)) EmbreeNode();
}
void setNodeChildren(void* node, void** children, unsigned int count, void*)
{
    for (unsigned i = 0; i < count && i < 2; ++i)
        static_cast<EmbreeNode*>(node)->children[i] = children[i];
}
void setNodeBounds(void* node, const RTCBounds** bounds, unsigned int count, void*)
{
    for (unsigned i = 0; i < count && i < 2; ++i)
        static_cast<EmbreeNode*>(node)->bounds[i] = *bounds[i];
}
void* createLeaf(RTCThreadLocalAllocator allocator, const RTCBuildPrimitive* primitives, size_t, void*)
{
    auto* leaf = static_cast<unsigned*>(rtcThreadLocalAlloc(allocator, sizeof(unsigned), 16));
    *leaf = primitives[0].primID;
    return leaf;
}

Timing embreeBuild(RTCDevice device, const std::vector<Aabb>& boxes)
{
    Timing best;
    std::vector<RTCBuildPrimitive> primitives(boxes.size());
    for (int round = 0; round < 3; ++round)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            RTCBuildPrimitive& p = primitives[i];
            p.lower_x = boxes[i].min.x, p.lower_y = boxes[i].min.y, p.lower_z = boxes[i].min.z, p.geomID = 0;
            p.upper_x = boxes[i].max.x, p.upper_y = boxes[i].max.y, p.upper_z = boxes[i].max.z, p.primID = unsigned(i);
        }
        RTCBVH bvh = rtcNewBVH(device);
        RTCBuildArguments arguments = rtcDefaultBuildArguments();
        arguments.buildQuality = RTC_BUILD_QUALITY_MEDIUM;
        arguments.maxBranchingFactor = 2;
        arguments.minLeafSize = 1;
        arguments.maxLeafSize = 1;
        arguments.bvh = bvh;
        arguments.primitives = primitives.data();
        arguments.primitiveCount = primitives.size();
        arguments.primitiveArrayCapacity = primitives.size();
        arguments.createNode = createNode;
        arguments.setNodeChildren = setNodeChildren;
        arguments.setNodeBounds = setNodeBounds;
        arguments.createLeaf = createLeaf;
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        rtcBuildBVH(&arguments);
        best.keepBest(start, cpuStart);
        rtcReleaseBVH(bvh);
    }
    return best;
}

void benchTopLevel(size_t count, const std::vector<int>& threadCounts)
{
    std::printf("\n| instances | threads | load | ours build s | ours CPU s | ours speed-up | Embree build s | Embree CPU s | "
                "ratio |\n|---|---|---|---|---|---|---|---|---|\n");
    const std::vector<Aabb> boxes = instanceBoxes(scatterTransforms(count, 1000.0f, 3));
    double first = 0.0;
    for (int threads : threadCounts)
    {
        const std::string config = "threads=" + std::to_string(threads);
        RTCDevice device = rtcNewDevice(config.c_str());
        const Timing ours = ourBuild(boxes, threads), embree = embreeBuild(device, boxes);
        if (first == 0.0)
            first = ours.seconds;
        std::printf("| %zu | %d | %.2f | %.3f | %.2f | %.2f | %.3f | %.2f | %.2f |\n", count, threads, loadAverage(),
                    ours.seconds, ours.cpu, first / ours.seconds, embree.seconds, embree.cpu, ours.seconds / embree.seconds);
        std::fflush(stdout);
        rtcReleaseDevice(device);
    }
}

// Embree's scene of one mesh's triangles, as its vertex and index arrays hold them.
RTCScene embreeMesh(RTCDevice device, const sceneTest::MeshAttributes& mesh)
{
    const auto positions = mesh.attributes.find(A_VERTICES)->getFloat3Array();
    const auto corners = mesh.attributes.find(A_POLY_VERTEX_INDICES)->getIntArray();
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), positions->size()));
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), corners->size() / 3));
    for (size_t v = 0; v < positions->size(); ++v)
    {
        vertices[3 * v] = (*positions)[v].x;
        vertices[3 * v + 1] = (*positions)[v].y;
        vertices[3 * v + 2] = (*positions)[v].z;
    }
    for (size_t c = 0; c < corners->size(); ++c)
        indices[c] = unsigned((*corners)[c]);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

// A bumpy grid: side × side squares, heights from a fixed pattern, so hits differ in t.
sceneTest::MeshAttributes bumpyGrid(int side)
{
    std::vector<sceneTest::Vec3f> vertices;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            vertices.push_back({float(x) / float(side), float(y) / float(side),
                                0.1f * std::sin(float(x) * 0.7f) * std::cos(float(y) * 0.4f)});
    std::vector<int> indices;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    return sceneTest::MeshAttributes(vertices, indices);
}

// One mesh compiled as a scene: what a triangle costs in time and memory.
void benchMeshCompile(size_t count)
{
    const sceneTest::MeshAttributes mesh = terrainMesh(count);
    RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(mesh);
    const double before = residentBytes();
    const auto start = Clock::now();
    auto scene = std::make_unique<SceneGeometry>(node.get(), 1, 1);
    scene->compile(1, nullptr, nullptr);
    const double seconds = secondsSince(start);
    // Kept: once the release helper has given the compile's freed heap back, as it does while
    // the render starts.
    DeferredRelease::waitUntilDropped();
    GeometryData data;
    scene->toGeometryData(data);
    const double triangles = double(data.triangleCount);
    const double peak = peakResidentBytes() - before, kept = residentBytes() - before;
    std::printf("| triangles | load | compile s | µs per triangle | peak bytes per triangle | kept bytes per triangle |\n"
                "|---|---|---|---|---|---|\n");
    std::printf("| %u | %.2f | %.3f | %.2f | %.0f | %.0f |\n", data.triangleCount, loadAverage(), seconds,
                seconds * 1e6 / triangles, peak / triangles, kept / triangles);
    std::fflush(stdout);
}

void benchTracing(int threads)
{
    const sceneTest::MeshAttributes meshes[] = {bumpyGrid(20), bumpyGrid(7)};
    const size_t instanceCount = 20000;
    const std::vector<Matrix> transforms = scatterTransforms(instanceCount, 60.0f, 9);
    RefPtr<GroupSceneGraphNode> scatter(new GroupSceneGraphNode());
    RefPtr<MeshSceneGraphNode> nodes[] = {sceneTest::meshNode(meshes[0]), sceneTest::meshNode(meshes[1])};
    for (size_t i = 0; i < instanceCount; ++i)
        scatter->addChild(sceneTest::transformNode(nodes[i % 2].get(), {transforms[i]}).get());
    SceneGeometry scene(scatter.get(), 1, 1);
    const auto compileStart = Clock::now();
    scene.compile(1, nullptr, nullptr);
    const double compileSeconds = secondsSince(compileStart);
    GeometryData data;
    scene.toGeometryData(data);

    ReferenceTraversal::Arrays arrays;
    arrays.nodes = data.bvhNodes.ref->data();
    arrays.nodeCount = data.bvhNodes.ref->size();
    arrays.references = data.primitiveRefs.ref->data();
    arrays.referenceCount = data.primitiveRefs.ref->size();
    arrays.primitives = data.primitiveData.ref->data();
    arrays.primitiveCount = data.primitiveData.ref->size();
    arrays.instanceTransforms = data.instanceTransforms.ref->data();
    arrays.instanceTransformCount = data.instanceTransforms.ref->size();
    const ReferenceTraversal traversal(arrays);

    std::mt19937 random(13);
    std::vector<TraversalRay> rays;
    for (int i = 0; i < 200000; ++i)
    {
        TraversalRay ray = meshTest::randomRay(random, data.bounds);
        ray.time = 0.0f;
        rays.push_back(ray);
    }
    std::vector<TraversalHit> ours;
    ours.reserve(rays.size());
    auto start = Clock::now();
    for (const TraversalRay& ray : rays)
        ours.push_back(traversal.closestHit(ray));
    const double ourRate = double(rays.size()) / secondsSince(start);
    const cudaStandIn::SimdTraversal walk(arrays);
    size_t walkDisagreements = 0;
    start = Clock::now();
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const TraversalHit hit = walk.closestHit(rays[i]);
        walkDisagreements += hit.primitive != ours[i].primitive || hit.t != ours[i].t ? 1 : 0;
    }
    const double walkRate = double(rays.size()) / secondsSince(start);
    // The wide walk as a kernel block meets it: the layout made once, as the driver makes it at
    // the first launch after an upload, then a walk per block of rays.
    start = Clock::now();
    const cudaStandIn::WideBvh layout(arrays);
    const size_t layoutNodes = layout.nodeCount();
    const double layoutSeconds = secondsSince(start);
    size_t wideDisagreements = 0;
    // Rays per second with a new block every raysPerBlock rays.
    auto wideWalkRate = [&](size_t raysPerBlock) {
        const auto walkStart = Clock::now();
        for (size_t first = 0; first < rays.size(); first += raysPerBlock)
        {
            const cudaStandIn::WideTraversal block(arrays, &layout);
            for (size_t i = first; i < std::min(rays.size(), first + raysPerBlock); ++i)
            {
                const TraversalHit hit = block.closestHit(rays[i]);
                wideDisagreements +=
                    hit.primitive != ours[i].primitive || hit.t != ours[i].t || hit.instance != ours[i].instance;
            }
        }
        return double(rays.size()) / secondsSince(walkStart);
    };
    const double wideRate = wideWalkRate(1024), wideOnceRate = wideWalkRate(rays.size());

    const std::string config = "threads=" + std::to_string(threads);
    RTCDevice device = rtcNewDevice(config.c_str());
    RTCScene meshScenes[] = {embreeMesh(device, meshes[0]), embreeMesh(device, meshes[1])};
    RTCScene top = rtcNewScene(device);
    for (size_t i = 0; i < instanceCount; ++i)
    {
        RTCGeometry instance = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(instance, meshScenes[i % 2]);
        rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT3X4_ROW_MAJOR, &transforms[i]);
        rtcCommitGeometry(instance);
        rtcAttachGeometry(top, instance);
        rtcReleaseGeometry(instance);
    }
    rtcCommitScene(top);
    const EmbreeTrace embree = traceWithEmbree(top, rays, ours);
    size_t hits = 0;
    for (const TraversalHit& hit : ours)
        hits += hit.isHit() ? 1 : 0;
    std::printf("\n| instances | triangles | load | compile s | reference walk Mrays/s | binary SIMD walk Mrays/s | "
                "wide layout s (nodes) | kernels' wide walk Mrays/s, blocks of 1024 rays (one block) | "
                "Embree rtcIntersect1 Mrays/s | reference / Embree | binary SIMD / Embree | "
                "wide / Embree (one block) | "
                "rays | hits | Embree disagrees | binary SIMD disagrees | wide disagrees (all runs) |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::printf("| %zu | %u | %.2f | %.3f | %.3f | %.3f | %.3f (%zu) | %.3f (%.3f) | %.3f | %.2f | %.2f | "
                "%.2f (%.2f) | %zu | %zu | %zu | %zu | %zu |\n",
                instanceCount, data.triangleCount, loadAverage(), compileSeconds, ourRate / 1e6, walkRate / 1e6,
                layoutSeconds, layoutNodes, wideRate / 1e6, wideOnceRate / 1e6,
                embree.raysPerSecond / 1e6, ourRate / embree.raysPerSecond, walkRate / embree.raysPerSecond,
                wideRate / embree.raysPerSecond, wideOnceRate / embree.raysPerSecond, rays.size(), hits, embree.disagreements, walkDisagreements,
                wideDisagreements);
    // The kernels' walk against its peer, last as every benchmark ends.
    std::printf("\nkernels' wide walk / Embree rtcIntersect1: %.2f\n", wideRate / embree.raysPerSecond);
    rtcReleaseScene(top);
    rtcReleaseScene(meshScenes[0]);
    rtcReleaseScene(meshScenes[1]);
    rtcReleaseDevice(device);
}
} // namespace sceneBench

int main(int argc, char** argv)
{
    const size_t instances = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const size_t triangles = argc > 2 ? size_t(std::stoul(argv[2])) : 1000000;
    std::vector<int> threadCounts;
    for (int i = 3; i < argc; ++i)
        threadCounts.push_back(std::max(1, std::atoi(argv[i])));
    if (threadCounts.empty())
        threadCounts = {1, 2, 4, 8};
    // First, while the peak resident size still belongs to it.
    sceneBench::benchMeshCompile(triangles);
    sceneBench::benchTopLevel(instances, threadCounts);
    sceneBench::benchTracing(threadCounts.back());
    return 0;
}
