// The kernels' walk and the compiled mesh's memory against Embree 3, on the same triangles and the
// same rays. Meshes: the comparison scene of pathtrace_compare_bench (its OBJ as the last Blender
// run of that benchmark left it, fan-triangulated here; left out when there is none) and a height
// field of the given number of triangles (TerrainMesh.h). Rays: as a path tracer casts them, a
// camera ray through every pixel of an 800 x 600 view of the mesh, in tiles of 4 x 2 pixels,
// and, from each hit, one bounce in a cosine-weighted direction about the face (Embree's hits
// decide where they start).
//
// Memory: each build runs in a child process of its own, so that one's freed memory does not
// hide the other's growth, before this process compiles anything itself. Ours compiles the mesh
// as a scene (SceneGeometry, as a render does), waits for the release helper to give the
// compile's freed heap back (as it does while a render starts) and makes the wide layout of the
// compiled arrays, as the first launch does, which the render keeps beside them; then the host
// lets go of the hierarchy's nodes and references, as it does once every render thread uploaded
// them, keeping them packed;
// Embree builds its scene of the same vertex and index arrays at high quality (the buffers its
// own). Both give bytes per triangle kept (resident growth once the build returned) and at the
// peak (the high-water mark of the resident size over the build, reset before it); ours also
// names the compiled arrays' own bytes and the wide layout's, Embree the bytes its memory
// monitor counts. The build times are those of the children: ours with the layout, which the
// render waits for before its first samples, and without the release, which comes after them.
//
// The goal compares everything a render keeps of ours (the compiled arrays, the hierarchy packed,
// the tables each mesh keeps for its emitters, and the wide layout, which the first launch makes
// and the render keeps)
// with what Embree's memory monitor counts, not with resident growth, which the heap's spare pages
// blur on both sides.
//
// Walk: ours is the kernels' wide walk (WideTraversal) in blocks of 1024 rays over the layout the
// driver makes once per upload, as a launch hands it over; Embree's is rtcIntersect1. Both on one
// thread, in rounds that alternate the two (medians of the rounds), with the rays whose hits
// disagree counted. The camera rays alone are walked again in the same rounds: ours with a packet
// of each tile, as the path kernel's camera stage walks its groups' rays (closestHits), Embree's
// rtcIntersect1 and rtcIntersect8 with a packet of each tile (a coherent context). The last
// line gives, for the largest mesh, the walk's rate over rtcIntersect1's (goal at least 1.0), the
// camera rays' over rtcIntersect8's (goal at least 0.9), our counted bytes per triangle over
// Embree's (goal at most 1.5) and the peaks of the builds' resident growth (goal at most 2).
//
//   walk_compare_bench [terrain triangles (1000000)] [rounds (5)] [scene OBJ]

#include <embree3/rtcore.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BuildMeasures.h"
#include "TerrainMesh.h"
#include "contract/ReferenceTraversal.h"
#include "cuda/standin/kernels/WideTraversal.h"
#include "geometry/DeferredRelease.h"
#include "geometry/GeometryData.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/TriangleMesh.h"

namespace walkCompareBench
{
using Clock = std::chrono::steady_clock;
using Vec3f = sceneTest::Vec3f;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Mesh
{
    std::string name;
    std::vector<Vec3f> vertices;
    std::vector<int> indices; // three a triangle
    size_t triangles() const { return indices.size() / 3; }
};

// The positions and faces of an OBJ file, each face a fan of triangles; empty when unreadable.
Mesh readObj(const std::string& file)
{
    Mesh mesh;
    mesh.name = "comparison scene";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "v")
        {
            Vec3f v{};
            words >> v.x >> v.y >> v.z;
            mesh.vertices.push_back(v);
        }
        else if (keyword == "f")
        {
            std::vector<int> corners;
            std::string corner;
            while (words >> corner)
            {
                const int index = std::atoi(corner.c_str());
                corners.push_back(index > 0 ? index - 1 : int(mesh.vertices.size()) + index);
            }
            for (size_t i = 2; i < corners.size(); ++i)
                mesh.indices.insert(mesh.indices.end(), {corners[0], corners[i - 1], corners[i]});
        }
    }
    return mesh;
}

Mesh terrain(size_t count)
{
    Mesh mesh;
    const sceneTest::MeshAttributes attributes = terrainMesh(count);
    const auto positions = attributes.attributes.find(A_VERTICES)->getFloat3Array();
    const auto corners = attributes.attributes.find(A_POLY_VERTEX_INDICES)->getIntArray();
    mesh.vertices.assign(positions->begin(), positions->end());
    mesh.indices.assign(corners->begin(), corners->end());
    mesh.name = "terrain";
    return mesh;
}

// ---- memory, measured in a child process ------------------------------------------------------

double statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atof(line.c_str() + length);
    return 0.0;
}

struct Memory
{
    double keptBytes = 0, peakBytes = 0;
    // Ours: the compiled arrays with the meshes' emitter tables, and the kernels' wide layout;
    // Embree: its monitor's count.
    double ownBytes = 0, layoutBytes = 0;
    double seconds = 0;
    // Of the build's time, what runs once the render has its first samples (ours: the release).
    double laterSeconds = 0;
};

// Runs build() in a child process: the resident growth it keeps and at its peak, with what
// build() reports itself in `own` and `layout`.
template <typename Build>
Memory measureInChild(const Build& build)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        // The high-water mark starts again from the resident size now.
        std::ofstream("/proc/self/clear_refs") << "5";
        Memory memory;
        const double before = statusKilobytes("VmRSS:") * 1024.0;
        const Clock::time_point start = Clock::now();
        build(memory);
        memory.seconds = secondsSince(start) - memory.laterSeconds;
        memory.keptBytes = statusKilobytes("VmRSS:") * 1024.0 - before;
        memory.peakBytes = statusKilobytes("VmHWM:") * 1024.0 - before;
        const ssize_t written = write(channel[1], &memory, sizeof memory);
        _exit(written == ssize_t(sizeof memory) ? 0 : 1);
    }
    close(channel[1]);
    Memory memory;
    const ssize_t got = read(channel[0], &memory, sizeof memory);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == ssize_t(sizeof memory) ? memory : Memory{};
}

sceneTest::MeshAttributes attributesOf(const Mesh& mesh) { return sceneTest::MeshAttributes(mesh.vertices, mesh.indices); }

double arrayBytes(const GeometryData& data)
{
    double bytes = double(data.primitiveData.ref->size()) * sizeof(Float4);
    if (data.bvhNodes.ref && data.primitiveRefs.ref)
        bytes += double(data.bvhNodes.ref->size()) * sizeof(Bvh::VNode) +
                 double(data.primitiveRefs.ref->size()) * sizeof(uint32_t);
    else if (data.packedHierarchy)
        bytes += double(data.packedHierarchy->bytes());
    if (data.uvData.ref)
        bytes += double(data.uvData.ref->size()) * sizeof(Float2);
    return bytes;
}

// What each mesh keeps beside its arrays for the emitter tables, which a later change of a
// material to an emitter builds without compiling the mesh again.
double meshTableBytes(const SceneGeometry& scene)
{
    double bytes = 0;
    for (const auto& entry : scene.instances.meshes)
        if (const TriangleMesh* mesh = entry.second.mesh.get())
            bytes += double(mesh->triangleReferences.keptBytes() + mesh->areaBytes() +
                            mesh->triangleMaterials.keptBytes());
    return bytes;
}

// Our compile of the mesh as a scene, the way a render compiles it.
Memory ourMemory(const Mesh& mesh)
{
    const sceneTest::MeshAttributes attributes = attributesOf(mesh);
    RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(attributes);
    return measureInChild([&](Memory& memory) {
        auto* scene = new SceneGeometry(node.get(), 1, 1);
        scene->compile(1, nullptr, nullptr);
        DeferredRelease::waitUntilDropped();
        GeometryData data;
        scene->toGeometryData(data);
        const auto* layout = new cudaStandIn::WideBvh(sceneTest::sceneArrays(data));
        memory.layoutBytes = double(layout->bytes());
        // Once the render threads uploaded the arrays, the host keeps the hierarchy packed.
        const Clock::time_point released = Clock::now();
        scene->releaseHierarchies(data);
        DeferredRelease::returnFreedMemory();
        DeferredRelease::waitUntilDropped();
        memory.laterSeconds = secondsSince(released);
        memory.ownBytes = arrayBytes(data) + meshTableBytes(*scene);
        // The scene and the layout stay: the child's exit takes them.
    });
}

std::atomic<long long> embreeBytes{0};

bool countEmbreeBytes(void*, ssize_t bytes, bool)
{
    embreeBytes += bytes;
    return true;
}

RTCScene embreeScene(RTCDevice device, const Mesh& mesh)
{
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_HIGH);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), mesh.vertices.size()));
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), mesh.triangles()));
    std::memcpy(vertices, mesh.vertices.data(), mesh.vertices.size() * sizeof(Vec3f));
    for (size_t c = 0; c < mesh.indices.size(); ++c)
        indices[c] = unsigned(mesh.indices[c]);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

Memory embreeMemory(const Mesh& mesh, RTCDevice device)
{
    return measureInChild([&](Memory& memory) {
        embreeBytes = 0;
        rtcSetDeviceMemoryMonitorFunction(device, countEmbreeBytes, nullptr);
        embreeScene(device, mesh);
        memory.ownBytes = double(embreeBytes.load());
    });
}

// ---- rays -----------------------------------------------------------------------------------

// Embree's packets of camera rays: tiles of this many pixels.
constexpr int packetColumns = 4, packetRows = 2, packetSize = packetColumns * packetRows;

struct Camera
{
    Float3 position, target;
    float horizontalFovDegrees;
};

Float3 sub(const Float3& a, const Float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Float3 cross(const Float3& a, const Float3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Float3 unit(const Float3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

RTCRayHit embreeRay(const TraversalRay& ray)
{
    RTCRayHit r{};
    r.ray.org_x = ray.origin.x, r.ray.org_y = ray.origin.y, r.ray.org_z = ray.origin.z;
    r.ray.dir_x = ray.direction.x, r.ray.dir_y = ray.direction.y, r.ray.dir_z = ray.direction.z;
    r.ray.tnear = ray.tMin, r.ray.tfar = ray.tMax, r.ray.time = 0.0f, r.ray.mask = ~0u;
    r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return r;
}

// Camera rays through the pixels of a width x height view (whose sides are multiples of 4 and 2),
// in tiles of 4 x 2 pixels, so that each run of 8 is a coherent packet; then one bounce from
// each hit. `cameraRays` is the count of the first.
std::vector<TraversalRay> pathRays(RTCScene scene, const Camera& camera, int width, int height, size_t& cameraRays)
{
    const Float3 forward = unit(sub(camera.target, camera.position));
    const Float3 right = unit(cross(forward, {0, 1, 0}));
    const Float3 up = cross(right, forward);
    const float halfWidth = std::tan(camera.horizontalFovDegrees * 3.14159265f / 360.0f);
    const float halfHeight = halfWidth * float(height) / float(width);
    std::vector<TraversalRay> rays;
    for (int tileY = 0; tileY < height; tileY += packetRows)
        for (int tileX = 0; tileX < width; tileX += packetColumns)
            for (int y = tileY; y < tileY + packetRows; ++y)
                for (int x = tileX; x < tileX + packetColumns; ++x)
                {
                    const float sx = (2.0f * (float(x) + 0.5f) / float(width) - 1.0f) * halfWidth;
                    const float sy = (1.0f - 2.0f * (float(y) + 0.5f) / float(height)) * halfHeight;
                    TraversalRay ray;
                    ray.origin = camera.position;
                    ray.direction = unit({forward.x + sx * right.x + sy * up.x, forward.y + sx * right.y + sy * up.y,
                                          forward.z + sx * right.z + sy * up.z});
                    rays.push_back(ray);
                }
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    cameraRays = rays.size();
    for (size_t i = 0; i < cameraRays; ++i)
    {
        RTCRayHit hit = embreeRay(rays[i]);
        rtcIntersect1(scene, &context, &hit);
        if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            continue;
        Float3 n = unit({hit.hit.Ng_x, hit.hit.Ng_y, hit.hit.Ng_z});
        const Float3& d = rays[i].direction;
        if (n.x * d.x + n.y * d.y + n.z * d.z > 0.0f)
            n = {-n.x, -n.y, -n.z};
        // A cosine-weighted direction about n.
        const Float3 a = std::fabs(n.x) > 0.5f ? Float3{0, 1, 0} : Float3{1, 0, 0};
        const Float3 t = unit(cross(a, n)), b = cross(n, t);
        const float r = std::sqrt(u(random)), phi = 6.2831853f * u(random);
        const float lx = r * std::cos(phi), ly = r * std::sin(phi), lz = std::sqrt(std::max(0.0f, 1.0f - r * r));
        TraversalRay bounce;
        const float tHit = hit.ray.tfar;
        const float offset = 1e-4f * std::max(1.0f, tHit);
        bounce.origin = {rays[i].origin.x + d.x * tHit + n.x * offset, rays[i].origin.y + d.y * tHit + n.y * offset,
                         rays[i].origin.z + d.z * tHit + n.z * offset};
        bounce.direction = unit({lx * t.x + ly * b.x + lz * n.x, lx * t.y + ly * b.y + lz * n.y,
                                 lx * t.z + ly * b.z + lz * n.z});
        rays.push_back(bounce);
    }
    return rays;
}

// A view of the mesh from outside its box, looking at its middle from above and aside.
Camera cameraFor(const Mesh& mesh, bool comparison)
{
    if (comparison)
        return {{3.4f, 1.6f, 3.8f}, {0.0f, 0.6f, -0.2f}, 50.0f};
    Aabb box;
    for (const Vec3f& v : mesh.vertices)
        box.grow({v.x, v.y, v.z});
    const Float3 centre{0.5f * (box.min.x + box.max.x), 0.5f * (box.min.y + box.max.y), 0.5f * (box.min.z + box.max.z)};
    const float size = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    return {{centre.x - 0.3f * size, centre.y + 0.25f * size, centre.z + 0.6f * size}, centre, 60.0f};
}

// ---- the walks ------------------------------------------------------------------------------

// Rays [first, end) of `rays`.
struct RayRange
{
    size_t first, end;
    size_t size() const { return end - first; }
};

double oursRate(const ReferenceTraversal::Arrays& arrays, const cudaStandIn::WideBvh& layout,
                const std::vector<TraversalRay>& rays, RayRange range, std::vector<TraversalHit>& hits)
{
    hits.resize(rays.size());
    const Clock::time_point start = Clock::now();
    for (size_t first = range.first; first < range.end; first += 1024)
    {
        const cudaStandIn::WideTraversal block(arrays, &layout);
        for (size_t i = first; i < std::min(range.end, first + 1024); ++i)
            hits[i] = block.closestHit(rays[i]);
    }
    return double(range.size()) / secondsSince(start);
}

// Ours over the camera rays as the path kernel's camera stage traces them: a packet of each tile
// (WideTraversal::closestHits).
double oursPacketRate(const ReferenceTraversal::Arrays& arrays, const cudaStandIn::WideBvh& layout,
                      const std::vector<TraversalRay>& rays, RayRange range, std::vector<TraversalHit>& hits)
{
    hits.resize(rays.size());
    const Clock::time_point start = Clock::now();
    for (size_t first = range.first; first < range.end; first += 1024)
    {
        const cudaStandIn::WideTraversal block(arrays, &layout);
        const size_t end = std::min(range.end, first + 1024);
        for (size_t i = first; i < end; i += packetSize)
            block.closestHits(&rays[i], unsigned(std::min(end - i, size_t(packetSize))), &hits[i]);
    }
    return double(range.size()) / secondsSince(start);
}

double embreeRate(RTCScene scene, const std::vector<TraversalRay>& rays, RayRange range,
                  std::vector<RTCRayHit>& results)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    results.resize(rays.size());
    const Clock::time_point start = Clock::now();
    for (size_t i = range.first; i < range.end; ++i)
    {
        results[i] = embreeRay(rays[i]);
        rtcIntersect1(scene, &context, &results[i]);
    }
    return double(range.size()) / secondsSince(start);
}

// rtcIntersect8 over the camera rays, a packet of each tile, the context told they are coherent;
// the hit distances (or -1 for none) in `distances`.
double embreePacketRate(RTCScene scene, const std::vector<TraversalRay>& rays, RayRange range,
                        std::vector<float>& distances)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    distances.assign(rays.size(), -1.0f);
    alignas(32) int valid[packetSize];
    alignas(32) RTCRayHit8 packet;
    const Clock::time_point start = Clock::now();
    for (size_t first = range.first; first < range.end; first += packetSize)
    {
        for (int lane = 0; lane < packetSize; ++lane)
        {
            const bool used = first + size_t(lane) < range.end;
            valid[lane] = used ? -1 : 0;
            const TraversalRay& ray = rays[used ? first + size_t(lane) : first];
            packet.ray.org_x[lane] = ray.origin.x, packet.ray.org_y[lane] = ray.origin.y;
            packet.ray.org_z[lane] = ray.origin.z;
            packet.ray.dir_x[lane] = ray.direction.x, packet.ray.dir_y[lane] = ray.direction.y;
            packet.ray.dir_z[lane] = ray.direction.z;
            packet.ray.tnear[lane] = ray.tMin, packet.ray.tfar[lane] = ray.tMax, packet.ray.time[lane] = 0.0f;
            packet.ray.mask[lane] = ~0u;
            packet.ray.flags[lane] = 0;
            packet.hit.geomID[lane] = RTC_INVALID_GEOMETRY_ID;
            packet.hit.instID[0][lane] = RTC_INVALID_GEOMETRY_ID;
        }
        rtcIntersect8(valid, scene, &context, &packet);
        for (int lane = 0; lane < packetSize && first + size_t(lane) < range.end; ++lane)
            if (packet.hit.geomID[lane] != RTC_INVALID_GEOMETRY_ID)
                distances[first + size_t(lane)] = packet.ray.tfar[lane];
    }
    return double(range.size()) / secondsSince(start);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Row
{
    std::string mesh;
    size_t triangles = 0, rays = 0, hits = 0, disagreements = 0;
    Memory ours, embree;
    double oursRate = 0, embreeRate = 0, ratio = 0;
    // The camera rays alone: ours, rtcIntersect1 and rtcIntersect8 (medians of the rounds), the
    // medians of the rounds' ratios of ours to each, and the packets' hits that disagree.
    size_t cameraRays = 0, packetDisagreements = 0;
    double cameraRate = 0, cameraEmbreeRate = 0, packetRate = 0, cameraRatio = 0, packetRatio = 0;
};

// Whether two walks' hits disagree: one hits and the other not, or at distances apart.
bool disagree(bool aHits, float aT, bool bHits, float bT)
{
    return aHits != bHits || (aHits && std::fabs(aT - bT) > 1e-4f * std::max(1.0f, bT));
}

// The walks of the mesh, whose memory row has been measured.
void measureWalks(const Mesh& mesh, bool comparison, int rounds, RTCDevice device, Row& row)
{
    const sceneTest::MeshAttributes attributes = attributesOf(mesh);
    RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(attributes);
    SceneGeometry scene(node.get(), 1, 1);
    scene.compile(1, nullptr, nullptr);
    GeometryData data;
    scene.toGeometryData(data);
    const ReferenceTraversal::Arrays arrays = sceneTest::sceneArrays(data);
    // The layout is made once before the rounds, as the first launch after an upload makes it.
    const cudaStandIn::WideBvh layout(arrays);
    RTCScene embree = embreeScene(device, mesh);
    size_t cameraRays = 0;
    const std::vector<TraversalRay> rays = pathRays(embree, cameraFor(mesh, comparison), 800, 600, cameraRays);
    row.rays = rays.size();
    row.cameraRays = cameraRays;
    const RayRange all{0, rays.size()}, camera{0, cameraRays};

    std::vector<double> ourRates, embreeRates, ratios;
    std::vector<double> cameraRates, cameraEmbreeRates, packetRates, cameraRatios, packetRatios;
    std::vector<TraversalHit> hits, cameraHits;
    std::vector<RTCRayHit> results, cameraResults;
    std::vector<float> packetDistances;
    for (int round = 0; round < rounds; ++round)
    {
        ourRates.push_back(oursRate(arrays, layout, rays, all, hits));
        embreeRates.push_back(embreeRate(embree, rays, all, results));
        ratios.push_back(ourRates.back() / embreeRates.back());
        cameraRates.push_back(oursPacketRate(arrays, layout, rays, camera, cameraHits));
        cameraEmbreeRates.push_back(embreeRate(embree, rays, camera, cameraResults));
        packetRates.push_back(embreePacketRate(embree, rays, camera, packetDistances));
        cameraRatios.push_back(cameraRates.back() / cameraEmbreeRates.back());
        packetRatios.push_back(cameraRates.back() / packetRates.back());
    }
    for (size_t i = 0; i < rays.size(); ++i)
    {
        const bool embreeHit = results[i].hit.geomID != RTC_INVALID_GEOMETRY_ID;
        row.hits += embreeHit ? 1 : 0;
        if (disagree(embreeHit, results[i].ray.tfar, hits[i].isHit(), hits[i].t))
            ++row.disagreements;
    }
    for (size_t i = 0; i < cameraRays; ++i)
        if (disagree(packetDistances[i] >= 0.0f, packetDistances[i], cameraHits[i].isHit(), cameraHits[i].t))
            ++row.packetDisagreements;
    row.oursRate = median(ourRates);
    row.embreeRate = median(embreeRates);
    row.ratio = median(ratios);
    row.cameraRate = median(cameraRates);
    row.cameraEmbreeRate = median(cameraEmbreeRates);
    row.packetRate = median(packetRates);
    row.cameraRatio = median(cameraRatios);
    row.packetRatio = median(packetRatios);
    rtcReleaseScene(embree);
}
} // namespace walkCompareBench

int main(int argc, char** argv)
{
    using namespace walkCompareBench;
    const size_t terrainTriangles = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string obj = argc > 3 ? argv[3]
                                     : (std::filesystem::temp_directory_path() / "zizuza_pathtrace_compare" / "scene.obj")
                                           .string();
    RTCDevice device = rtcNewDevice("threads=1");
    std::vector<Mesh> meshes;
    const bool haveScene = std::filesystem::exists(obj);
    if (haveScene)
        meshes.push_back(readObj(obj));
    meshes.push_back(terrain(terrainTriangles));
    std::printf("Walks on one thread, %d rounds alternating ours and Embree (medians); load average %.2f at the start%s\n\n",
                rounds, loadAverage(), haveScene ? "" : "; no comparison scene OBJ (run pathtrace_compare_bench first)");
    std::printf("| mesh | triangles | ours kept B/tri | ours peak B/tri | ours arrays and emitter tables B/tri | wide layout B/tri | Embree kept "
                "B/tri | Embree peak B/tri | Embree counted B/tri | kept ours / Embree | peak ours / Embree | ours build s "
                "| Embree build s | rays | hits | ours Mrays/s | Embree Mrays/s | walk ours / Embree | disagreements | camera "
                "rays | ours camera Mrays/s | rtcIntersect1 camera Mrays/s | rtcIntersect8 camera Mrays/s | camera ours / "
                "rtcIntersect1 | camera ours / rtcIntersect8 | packet disagreements | load |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // The children measure first: a compile of this process would leave its release helper's
    // thread to it, which a child would wait for in vain.
    std::vector<Row> rows(meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        rows[m].mesh = meshes[m].name;
        rows[m].triangles = meshes[m].triangles();
        rows[m].ours = ourMemory(meshes[m]);
        rows[m].embree = embreeMemory(meshes[m], device);
    }
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        Row& row = rows[m];
        measureWalks(meshes[m], haveScene && m == 0, rounds, device, row);
        const double n = double(row.triangles);
        std::printf("| %s | %zu | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.2f | %.2f | %.3f | %.3f | %zu | %zu | "
                    "%.3f | %.3f | %.2f | %zu | %zu | %.3f | %.3f | %.3f | %.2f | %.2f | %zu | %.2f |\n",
                    row.mesh.c_str(), row.triangles, row.ours.keptBytes / n, row.ours.peakBytes / n, row.ours.ownBytes / n,
                    row.ours.layoutBytes / n, row.embree.keptBytes / n, row.embree.peakBytes / n, row.embree.ownBytes / n,
                    row.ours.keptBytes / row.embree.keptBytes, row.ours.peakBytes / row.embree.peakBytes,
                    row.ours.seconds, row.embree.seconds, row.rays, row.hits, row.oursRate / 1e6, row.embreeRate / 1e6,
                    row.ratio, row.disagreements, row.cameraRays, row.cameraRate / 1e6, row.cameraEmbreeRate / 1e6,
                    row.packetRate / 1e6, row.cameraRatio, row.packetRatio, row.packetDisagreements, loadAverage());
        std::fflush(stdout);
    }
    rtcReleaseDevice(device);
    const Row& last = rows.back();
    const double oursCounted = last.ours.ownBytes + last.ours.layoutBytes;
    std::printf("\n%s: walk ours / Embree rtcIntersect1 %.2f (goal >= 1.0); camera rays ours / rtcIntersect8 %.2f (goal "
                ">= 0.9); bytes per triangle counted, the arrays, emitter tables and wide layout / Embree's monitor, %.0f / %.0f = "
                "%.2f (goal <= 1.5); peak ours / Embree %.2f (goal <= 2)\n",
                last.mesh.c_str(), last.ratio, last.packetRatio, oursCounted / double(last.triangles),
                last.embree.ownBytes / double(last.triangles), oursCounted / last.embree.ownBytes,
                last.ours.peakBytes / last.embree.peakBytes);
    return 0;
}
