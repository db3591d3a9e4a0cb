// The split hierarchy builder and the reference traversal against Embree 3 in the same run, on a
// generated terrain (a height field of the given number of triangles), the largest OBJ of the
// assimp test models and a hair mesh, at each given thread count. Embree builds its binary
// hierarchy through rtcBuildBVH (high quality, branching 2, spatial splits through our clipped
// split) over the same primitive boxes; its tree is written into our node layout so that one SAH
// cost model and one traversal measure both. rtcIntersect1 on Embree's own scene of the triangle
// meshes is reported beside it, with the rays whose hits disagree with ours counted. Our build's
// speed-up is against our build at the first thread count of the same run; each build's CPU
// time (all threads) stands beside its wall time, and every row carries the one-minute load
// average it was measured under. Prints a Markdown table, and last a line with the terrain's
// build ratio to Embree at the last thread count and our build's CPU time there against the
// first thread count.
//
//   bvh_bench [triangles] [threads ...] [--models folder]
//   (defaults: 1000000; 1 2 4 8; /usr/share/assimp/models)

#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BuildMeasures.h"
#include "TreeCost.h"
#include "EmbreeTrace.h"
#include "contract/ReferenceTraversal.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/scene/LoadedMeshData.h"
#include "geometry/scene/MeshGeometryKey.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/TriangleMesh.h"
#include "import/FileMesh.h"
#include "nodes/AttributeContainer.h"

namespace bvhBench
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A height field of about count triangles over the unit square, two a grid cell.
meshTest::VectorSource terrain(size_t count)
{
    // The side is rounded down, so the count is approximate: 1000000 gives side 707 and 2 × 707 ×
    // 707 = 999698 triangles. The floor of one cell keeps the divisions by side valid, and a count
    // of 0 still yields two triangles.
    const int side = std::max(1, int(std::sqrt(double(count) / 2.0)));
    // The height is a function of the grid indices alone, so neighbouring cells compute identical
    // heights at their shared corners and the surface has no cracks.
    auto height = [side](int x, int y) {
        const float u = float(x) / float(side), v = float(y) / float(side);
        return 0.05f * std::sin(u * 23.0f) * std::cos(v * 17.0f) + 0.02f * std::sin((u + v) * 71.0f);
    };
    meshTest::VectorSource source;
    source.triangles.reserve(size_t(2) * size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const Float3 a{float(x) / float(side), float(y) / float(side), height(x, y)};
            const Float3 b{float(x + 1) / float(side), float(y) / float(side), height(x + 1, y)};
            const Float3 c{float(x) / float(side), float(y + 1) / float(side), height(x, y + 1)};
            const Float3 d{float(x + 1) / float(side), float(y + 1) / float(side), height(x + 1, y + 1)};
            // Both triangles share the diagonal from a to d and wind the same way,
            // counter-clockwise seen from above.
            source.triangles.push_back(primitiveTest::flatTriangle(a, b, d));
            source.triangles.push_back(primitiveTest::flatTriangle(a, d, c));
        }
    return source;
}

// The primitives of one mesh with their records, as the mesh compile makes them.
struct Mesh
{
    std::string name;
    // The position in this vector is the id that Embree carries as primID, so the order must not
    // change between a build and the conversion of its tree.
    std::vector<std::unique_ptr<GeoPrimitive>> primitives;
    RefVector<Float4> data;
    RefVector<Float2> uvs;
    std::vector<SourceTriangle> triangles;  // empty for hair

    // The pointers are borrowed in the order of primitives and stay valid only as long as this
    // mesh keeps them.
    std::vector<GeoPrimitive*> list() const
    {
        std::vector<GeoPrimitive*> result;
        for (const auto& primitive : primitives)
            result.push_back(primitive.get());
        return result;
    }
};

// Drains the source, hair strands first and then triangles. Every kept primitive is emitted once,
// straight after it is made, so the records follow the order of the primitives.
void readSource(TriangleSource& source, Mesh& mesh)
{
    const float scale = source.scale();
    // A strand of n points makes n - 1 segments: 8 points give i from 0 to 6, and a strand of a
    // single point gives none.
    while (const SourceHairStrand* strand = source.nextHairStrand())
        for (int32_t i = 0; i + 1 < strand->pointCount; ++i)
        {
            mesh.primitives.push_back(TriangleMesh::makeHairSegment(*strand, i, scale));
            mesh.primitives.back()->emit(mesh.data, mesh.uvs);
        }
    while (const SourceTriangle* triangle = source.nextTriangle())
    {
        auto primitive = std::make_unique<CompiledTriangle>(*triangle);
        // Skipped before anything is stored, so primitives and triangles both lack it and the
        // Embree scene is made from the same triangles as the two trees.
        if (primitive->isInvalid())
            continue;
        primitive->emit(mesh.data, mesh.uvs);
        mesh.primitives.push_back(std::move(primitive));
        mesh.triangles.push_back(*triangle);
    }
}

// A file that cannot be loaded gives a mesh with a name and no primitives, which main passes over,
// so a missing model folder costs one set of rows and not the run.
std::unique_ptr<Mesh> objMesh(const std::string& path)
{
    auto mesh = std::make_unique<Mesh>();
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
    // path as the name.
    mesh->name = path.substr(path.find_last_of('/') + 1);
    RefPtr<FileMesh> file = FileMesh::load(FileReference(FileName(path), FileName()), "", nullptr, false);
    if (!file)
        return mesh;
    MeshGeometryKey key;
    key.init(file->attributes(), nullptr, nullptr, 0.0f, 0.0f);
    MeshGeometryValue shared;
    LoadedMeshData source(key, shared);
    readSource(source, *mesh);
    return mesh;
}

// The source is taken by value because reading it through readSource uses up its position.
std::unique_ptr<Mesh> generatedMesh(meshTest::VectorSource source, const std::string& name)
{
    auto mesh = std::make_unique<Mesh>();
    mesh->name = name;
    readSource(source, *mesh);
    return mesh;
}

// Embree's tree as it is built: inner nodes with two children, leaves with their primitives.
struct EmbreeNode
{
    bool leaf = false;
    // Null means that the slot has no child. toOurLayout relies on this, so the constructor has to
    // run on the raw memory from Embree.
    EmbreeNode* children[2] = {nullptr, nullptr};
    RTCBounds bounds[2];
    unsigned count = 0;
    // createLeaf adds room for count more ids behind the struct, so a leaf of three has space for
    // four. Ids past the first are valid only in nodes allocated that way.
    unsigned primitives[1];  // more follow for leaves
};

// Reaches the callbacks as their last argument through userPtr. Only splitPrimitive reads it, to
// get from a primID back to the real primitive.
struct EmbreeBuild
{
    const Mesh* mesh;
};

// The memory belongs to the RTCBVH: nodes are never deleted one by one and die with rtcReleaseBVH.
// Embree may call this from several threads at once, which is why it passes a thread-local
// allocator. The alignment of 16 is what RTCBounds needs.
void* createNode(RTCThreadLocalAllocator allocator, unsigned int, void*)
{
    void* memory = rtcThreadLocalAlloc(allocator, sizeof(EmbreeNode), 16);
    return new (memory) EmbreeNode();
}

// With a branching factor of 2 there are at most two children. The second bound in the loop keeps
// the fixed arrays from being overrun should that setting be raised.
void setNodeChildren(void* node, void** children, unsigned int count, void*)
{
    for (unsigned i = 0; i < count && i < 2; ++i)
        static_cast<EmbreeNode*>(node)->children[i] = static_cast<EmbreeNode*>(children[i]);
}

// Embree passes pointers to the boxes, and the boxes themselves are copied into the node.
void setNodeBounds(void* node, const RTCBounds** bounds, unsigned int count, void*)
{
    for (unsigned i = 0; i < count && i < 2; ++i)
        static_cast<EmbreeNode*>(node)->bounds[i] = *bounds[i];
}

// Stores primIDs, which index mesh.primitives and not Embree's own array. After a spatial split
// the same id can turn up in more than one leaf.
void* createLeaf(RTCThreadLocalAllocator allocator, const RTCBuildPrimitive* primitives, size_t count, void*)
{
    void* memory = rtcThreadLocalAlloc(allocator, sizeof(EmbreeNode) + sizeof(unsigned) * count, 16);
    EmbreeNode* leaf = new (memory) EmbreeNode();
    leaf->leaf = true;
    leaf->count = unsigned(count);
    for (size_t i = 0; i < count; ++i)
        leaf->primitives[i] = primitives[i].primID;
    return leaf;
}

void splitPrimitive(const RTCBuildPrimitive* primitive, unsigned int dimension, float position, RTCBounds* left,
                    RTCBounds* right, void* user)
{
    // The box handed in may already be a piece left by an earlier split. It is therefore passed on
    // as the clip, while the primID finds the shape that clippedSplit cuts inside it.
    const Mesh& mesh = *static_cast<EmbreeBuild*>(user)->mesh;
    Aabb clip;
    clip.min = {primitive->lower_x, primitive->lower_y, primitive->lower_z};
    clip.max = {primitive->upper_x, primitive->upper_y, primitive->upper_z};
    Aabb below, above;
    mesh.primitives[primitive->primID]->clippedSplit(clip, int(dimension), below, above, position);
    // Embree needs a non-empty box on both sides: a part that is absent (or a point) becomes the
    // clip box's half on that side, which still bounds it.
    auto store = [&](const Aabb& box, RTCBounds* out, bool isLeft) {
        Aabb b = box;
        if (Bvh::isUnusableBox(b))
        {
            // The clamps keep the half inside the clip box even if the plane lies outside it. For
            // a clip from 0 to 10, position 4 gives 0 to 4 on the left and 4 to 10 on the right;
            // position 12 gives 0 to 10 and the flat 10 to 10.
            b = clip;
            if (isLeft)
                b.max[dimension] = std::max(b.min[dimension], std::min(position, b.max[dimension]));
            else
                b.min[dimension] = std::min(b.max[dimension], std::max(position, b.min[dimension]));
        }
        *out = {b.min.x, b.min.y, b.min.z, 0, b.max.x, b.max.y, b.max.z, 0};
    };
    store(below, left, true);
    store(above, right, false);
}

// Embree's tree in our layout: nodes in depth-first order, leaves as primitive references.
Bvh::Builder toOurLayout(const EmbreeNode* root, const Mesh& mesh)
{
    Bvh::Builder out;
    struct Pending
    {
        const EmbreeNode* node;
        // Index of the parent in out.nodes, or -1 for the root. An index is kept because a pointer
        // would dangle when the vector grows.
        int32_t parent;
        int side;
    };
    // An explicit stack, so a deep tree does not use up the call stack.
    std::vector<Pending> stack{{root, -1, 0}};
    while (!stack.empty())
    {
        const Pending p = stack.back();
        stack.pop_back();
        int32_t value;
        if (p.node->leaf)
        {
            // A leaf is the complement of its first position in indices: 0 becomes -1 and 5
            // becomes -6. The sign tells it from an inner node, whose value is zero or more.
            value = ~int32_t(out.indices.size());
            for (unsigned i = 0; i < p.node->count; ++i)
                out.indices.push_back(mesh.primitives[p.node->primitives[i]]->reference());
            // The leaf's length is not stored anywhere, so this entry marks its end. Without it
            // the references of the next leaf would read as part of this one.
            out.indices.push_back(Bvh::emptyChild);
        }
        else
        {
            // Inner nodes are linked by four times their index, so the node at index 3 is referred
            // to as 12. It has to be taken before the push_back below, while size() is still this
            // node's own index.
            value = int32_t(out.nodes.size()) * 4;
            Bvh::VNode node;
            for (int c = 0; c < 2; ++c)
            {
                const RTCBounds& b = p.node->bounds[c];
                Aabb box;
                box.min = {b.lower_x, b.lower_y, b.lower_z};
                box.max = {b.upper_x, b.upper_y, b.upper_z};
                Bvh::setChildBox(node, c, p.node->children[c] ? box : Bvh::zeroBox());
            }
            const int32_t index = int32_t(out.nodes.size());
            out.nodes.push_back(node);
            // The second child is pushed first, so the first is popped next and its whole subtree
            // is laid out directly behind the parent.
            for (int c = 1; c >= 0; --c)
                if (p.node->children[c])
                    stack.push_back({p.node->children[c], index, c});
                else
                    out.nodes[size_t(index)].child[c] = int32_t(Bvh::emptyChild);
        }
        // A child's value is known only once it is popped, so it is written back into the parent
        // here. An inner root needs no link: it is simply node 0.
        if (p.parent >= 0)
            out.nodes[size_t(p.parent)].child[p.side] = value;
        else if (p.node->leaf)
        {
            // A single leaf: our fallback root form.
            Aabb all;
            for (unsigned i = 0; i < p.node->count; ++i)
            {
                Aabb box;
                mesh.primitives[p.node->primitives[i]]->bounds(box);
                Bvh::growBox(all, box);
            }
            // Bounds are filled in for this case alone. For a tree with inner nodes they stay as
            // constructed, which is why run takes the box for its rays from our own build.
            out.bounds = all;
            out.appendFallbackRoot();
        }
    }
    return out;
}

struct Built
{
    Bvh::Builder tree;
    double seconds = 0, cpu = 0;
};

Built buildOurs(const Mesh& mesh, int threads)
{
    Built built;
    // The same thread count goes into Embree's device configuration in run, so both builders work
    // under the same limit.
    built.tree.threadLimit = threads;
    built.tree.method = Bvh::Builder::SPLIT;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    built.tree.buildSplit(mesh.list(), nullptr, 0);
    built.seconds = secondsSince(start);
    built.cpu = cpuSeconds() - cpuStart;
    return built;
}

Built buildEmbree(RTCDevice device, const Mesh& mesh)
{
    std::vector<RTCBuildPrimitive> primitives;
    for (size_t i = 0; i < mesh.primitives.size(); ++i)
    {
        Aabb box;
        mesh.primitives[i]->bounds(box);
        // Written as a negated comparison so that a NaN area is dropped as well. Boxes shrunk to a
        // point or a line have no area and are left out, while a flat rectangle stays.
        if (!(Bvh::halfArea(box) > 0.0f))
            continue;
        RTCBuildPrimitive p;
        p.lower_x = box.min.x, p.lower_y = box.min.y, p.lower_z = box.min.z, p.geomID = 0;
        // The id is the index in mesh.primitives, not the slot here: if primitive 2 is dropped,
        // primitive 3 sits in slot 2 and still has primID 3.
        p.upper_x = box.max.x, p.upper_y = box.max.y, p.upper_z = box.max.z, p.primID = unsigned(i);
        primitives.push_back(p);
    }
    const size_t count = primitives.size();
    // Spatial splits add references to the same array, so it gets spare room: 1000 boxes give a
    // capacity of 1301. The resize must come before data() is taken, since it may move the array.
    primitives.resize(size_t(double(count) * 1.3) + 1);
    EmbreeBuild user{&mesh};
    RTCBVH bvh = rtcNewBVH(device);
    RTCBuildArguments arguments = rtcDefaultBuildArguments();
    arguments.buildQuality = RTC_BUILD_QUALITY_HIGH;
    arguments.maxBranchingFactor = 2;
    arguments.maxLeafSize = 8;
    arguments.bvh = bvh;
    arguments.primitives = primitives.data();
    arguments.primitiveCount = count;
    arguments.primitiveArrayCapacity = primitives.size();
    arguments.createNode = createNode;
    arguments.setNodeChildren = setNodeChildren;
    arguments.setNodeBounds = setNodeBounds;
    arguments.createLeaf = createLeaf;
    arguments.splitPrimitive = splitPrimitive;
    arguments.userPtr = &user;
    Built built;
    // Only rtcBuildBVH lies between the clock readings. Gathering the boxes before it and
    // converting the tree after it are not counted.
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    auto* root = static_cast<EmbreeNode*>(rtcBuildBVH(&arguments));
    built.seconds = secondsSince(start);
    built.cpu = cpuSeconds() - cpuStart;
    // The nodes live in the BVH's allocator, so the conversion has to finish before the release
    // below.
    built.tree = toOurLayout(root, mesh);
    rtcReleaseBVH(bvh);
    return built;
}

std::vector<TraversalRay> raysFor(const Aabb& bounds, size_t count)
{
    // The fixed seed makes the rays repeatable: equal bounds give equal rays, so rows of one mesh
    // at different thread counts can be compared.
    std::mt19937 random(5);
    std::vector<TraversalRay> rays;
    for (size_t i = 0; i < count; ++i)
    {
        TraversalRay ray = meshTest::randomRay(random, bounds);
        // The Embree scene holds one static set of vertices, so every ray is traced at time 0.
        ray.time = 0.0f;
        rays.push_back(ray);
    }
    return rays;
}

struct Traced
{
    double raysPerSecond = 0;
    // Entry i belongs to ray i, which the comparisons in run depend on.
    std::vector<TraversalHit> hits;
};

Traced trace(const Bvh::Builder& tree, const Mesh& mesh, const std::vector<TraversalRay>& rays)
{
    // The traversal is given raw pointers into the tree and the mesh records, so neither may
    // change while it is in use.
    const ReferenceTraversal traversal({tree.nodes.data(), tree.nodes.size(), tree.indices.data(), tree.indices.size(),
                                        mesh.data.data(), mesh.data.size()});
    Traced traced;
    // Reserved before the clock starts, so that no growth of the vector is timed. The loop itself
    // runs on the calling thread whatever the row's thread count is.
    traced.hits.reserve(rays.size());
    const auto start = Clock::now();
    for (const TraversalRay& ray : rays)
        traced.hits.push_back(traversal.closestHit(ray));
    traced.raysPerSecond = double(rays.size()) / secondsSince(start);
    return traced;
}

// Embree's own triangle scene; returns rays per second and the rays whose hit differs from ours.
std::pair<double, size_t> traceEmbreeScene(RTCDevice device, const Mesh& mesh, const std::vector<TraversalRay>& rays,
                                           const std::vector<TraversalHit>& ours)
{
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), 3 * mesh.triangles.size()));
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), mesh.triangles.size()));
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        for (int v = 0; v < 3; ++v)
        {
            const Float3& p = mesh.triangles[t].positions[v];
            // Vertices are not shared, so triangle t owns vertices 3t to 3t + 2 and Embree's
            // primID equals the index in mesh.triangles. For t = 2 and v = 1 the floats start at
            // 21, and index slot 7 holds 7.
            vertices[9 * t + 3 * size_t(v)] = p.x;
            vertices[9 * t + 3 * size_t(v) + 1] = p.y;
            vertices[9 * t + 3 * size_t(v) + 2] = p.z;
            indices[3 * t + size_t(v)] = unsigned(3 * t + size_t(v));
        }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene took its own reference when the geometry was attached, so ours can go now and
    // rtcReleaseScene frees both.
    rtcReleaseGeometry(geometry);
    // Has to be set before the commit, which is what builds the scene.
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    rtcCommitScene(scene);
    const EmbreeTrace traced = traceWithEmbree(scene, rays, ours);
    rtcReleaseScene(scene);
    return {traced.raysPerSecond, traced.disagreements};
}

// The best builds of one row.
struct Row
{
    // Zero seconds stands for a row not measured yet; main tests for it.
    double ourSeconds = 0, ourCpu = 0, embreeSeconds = 0;
};

// ourFirst: our best build time at the run's first thread count (0 for this one).
Row run(const Mesh& mesh, int threads, double ourFirst)
{
    const std::string config = "threads=" + std::to_string(threads);
    RTCDevice device = rtcNewDevice(config.c_str());
    // Best of three builds each.
    Built ours = buildOurs(mesh, threads), embree = buildEmbree(device, mesh);
    // The two builders take turns, so a change in the machine's load tends to touch both. The
    // build with the shortest wall time is kept whole: the CPU time reported is that build's, not
    // the smallest seen.
    for (int i = 0; i < 2; ++i)
    {
        Built again = buildOurs(mesh, threads);
        if (again.seconds < ours.seconds)
            ours = std::move(again);
        Built other = buildEmbree(device, mesh);
        if (other.seconds < embree.seconds)
            embree = std::move(other);
    }
    // One set of rays serves all three traversals, otherwise their hits could not be compared ray
    // by ray.
    const std::vector<TraversalRay> rays = raysFor(ours.tree.bounds, 200000);
    const Traced ourTrace = trace(ours.tree, mesh, rays), embreeTrace = trace(embree.tree, mesh, rays);
    // Only the primitive is compared, not the distance or the position of the hit.
    size_t treeDisagreements = 0;
    for (size_t i = 0; i < rays.size(); ++i)
        treeDisagreements += ourTrace.hits[i].primitive != embreeTrace.hits[i].primitive;
    // Fills the last two columns of the row. Hair has no triangles for Embree's triangle scene and
    // keeps the dashes.
    std::string sceneColumns = "| – | – ";
    if (!mesh.triangles.empty())
    {
        const auto scene = traceEmbreeScene(device, mesh, rays, ourTrace.hits);
        char text[128];
        std::snprintf(text, sizeof text, "| %.2f | %zu ", scene.first / 1e6, scene.second);
        sceneColumns = text;
    }
    const double ourCost = sahCost(ours.tree), embreeCost = sahCost(embree.tree);
    // The speed-up divides the first row's best time by this one: 4 s at the first thread count
    // and 1 s here print 4.00. The first row itself has no earlier time and prints 1.00.
    std::printf("| %s | %zu | %d | %.2f | %.3f | %.2f | %.2f | %.3f | %.2f | %.2f | %.1f | %.1f | %.3f | %.3f | %.3f | %.2f | %zu %s|\n",
                mesh.name.c_str(), mesh.primitives.size(), threads, loadAverage(), ours.seconds, ours.cpu,
                ourFirst > 0 ? ourFirst / ours.seconds : 1.0, embree.seconds, embree.cpu, ours.seconds / embree.seconds, ourCost,
                embreeCost, ourCost / embreeCost, ourTrace.raysPerSecond / 1e6, embreeTrace.raysPerSecond / 1e6,
                ourTrace.raysPerSecond / embreeTrace.raysPerSecond, treeDisagreements, sceneColumns.c_str());
    std::fflush(stdout);
    rtcReleaseDevice(device);
    return {ours.seconds, ours.cpu, embree.seconds};
}
} // namespace bvhBench

int main(int argc, char** argv)
{
    using namespace bvhBench;
    size_t triangles = 1000000;
    std::vector<int> threadCounts;
    std::string models = "/usr/share/assimp/models";
    // The triangle count is accepted only as the very first argument. In "--models folder 4 8"
    // both numbers are therefore thread counts and the triangle count keeps its default.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--models") == 0 && i + 1 < argc)
            models = argv[++i];
        else if (i == 1)
            triangles = size_t(std::stoul(argv[i]));
        else
            threadCounts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (threadCounts.empty())
        threadCounts = {1, 2, 4, 8};
    std::vector<std::unique_ptr<Mesh>> meshes;
    // The terrain must stay first: the closing line and the check in the loop below identify it as
    // meshes.front().
    meshes.push_back(generatedMesh(terrain(triangles), "terrain"));
    meshes.push_back(objMesh(models + "/OBJ/WusonOBJ.obj"));
    meshes.push_back(generatedMesh(meshTest::hairMesh(20000, 11, 8), "hair 20000 strands"));
    std::printf("| mesh | primitives | threads | load | ours build s | ours CPU s | ours speed-up | Embree build s | Embree CPU s | build ratio | "
                "ours SAH | Embree SAH | SAH ratio | ours tree Mrays/s | Embree tree Mrays/s | traversal ratio | "
                "primitive differs | rtcIntersect1 Mrays/s | rtcIntersect1 disagrees |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // The terrain's rows at the first and the last thread count give the closing line.
    Row terrainFirst, terrainLast;
    for (const auto& mesh : meshes)
    {
        if (mesh->primitives.empty())
            continue;
        // The baseline is the first thread count listed, not necessarily one thread: with "2 8"
        // the speed-up is against two.
        double first = 0.0;
        for (int threads : threadCounts)
        {
            const Row row = run(*mesh, threads, first);
            if (first == 0.0)
                first = row.ourSeconds;
            if (mesh != meshes.front())
                continue;
            if (terrainFirst.ourSeconds == 0.0)
                terrainFirst = row;
            terrainLast = row;
        }
    }
    // CPU time is compared as growth: 10 s at the first count and 11.2 s at the last print +12.0
    // %. The tiny lower limits keep the divisions away from zero.
    std::printf("\nterrain of %zu triangles at %d threads: build ours / Embree %.2f (goal <= 1.2); our CPU time at %d "
                "threads against %d: %+.1f %% (goal <= +15 %%)\n",
                meshes.front()->primitives.size(), threadCounts.back(),
                terrainLast.ourSeconds / std::max(terrainLast.embreeSeconds, 1e-9), threadCounts.back(),
                threadCounts.front(), 100.0 * (terrainLast.ourCpu / std::max(terrainFirst.ourCpu, 1e-9) - 1.0));
    return 0;
}
