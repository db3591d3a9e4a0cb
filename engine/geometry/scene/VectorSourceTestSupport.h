/*
 * Builds seeded random or regular geometry, hands it out through the source interface, and checks
 * the resulting hierarchies by exact comparison. A source is a one-pass cursor: a compile and
 * replay both drain it, so the same source has to be rewound between them. The replay supplies the
 * reference list that the brute-force loop walks, as well as boxes for the validator. Ray
 * comparison runs the reference traversal over arrays borrowed from the mesh and sets each answer
 * beside the brute-force one. Shape comparison works on the builder's nodes and indices directly
 * and needs no rays.
 */
#pragma once
// Generated meshes as triangle sources, an independent replay of the primitives a compile makes
// (their references and boxes), brute-force ray tests over every primitive, random rays, and a
// canonical text of a hierarchy's shape that ignores node and leaf numbering.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "contract/PrimitiveIntersection.h"
#include "contract/ReferenceTraversal.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/primitives/DisplacementTriangle.h"
#include "geometry/primitives/HairPrimitive.h"
#include "geometry/primitives/PrimitiveTestSupport.h"
#include "geometry/primitives/TriangleSource.h"
#include "geometry/scene/TriangleMesh.h"
#include "image/ImageType.h"
#include "shaders/DisplacementMaterialData.h"

namespace meshTest
{
// A source over records held in vectors; strands keep their own point arrays.
class VectorSource : public TriangleSource
{
public:
    struct Strand
    {
        // Leave endPoints empty for a still strand, otherwise give it one entry per point: only
        // the size of points is passed on as the count. thickness holds either a single value for
        // the strand or one value per point.
        std::vector<Float3> points, endPoints;
        std::vector<float> thickness;
        int32_t materialIndex = 0;
    };

    std::vector<SourceTriangle> triangles;
    std::vector<Strand> strands;
    float sourceScale = 1.0f;

    // The pointer leads into the vector itself, so adding triangles while one is held can leave it
    // dangling. After the last triangle each call returns null until rewind.
    const SourceTriangle* nextTriangle() override
    {
        return nextTriangleIndex < triangles.size() ? &triangles[nextTriangleIndex++] : nullptr;
    }
    uint32_t triangleCountEstimate() override { return uint32_t(triangles.size()); }
    // Every strand is described through the one member current, so the next successful call
    // overwrites the previous result. Its pointers lead into the strand's own vectors, which must
    // stay unchanged while it is read.
    const SourceHairStrand* nextHairStrand() override
    {
        if (nextStrandIndex >= strands.size())
            return nullptr;
        const Strand& s = strands[nextStrandIndex++];
        // Starting from a fresh record keeps fields that are not set below from carrying over from
        // the previous strand.
        current = SourceHairStrand();
        current.points = s.points.data();
        current.endPoints = s.endPoints.empty() ? nullptr : s.endPoints.data();
        current.thickness = s.thickness.data();
        // A single thickness counts as constant along the strand, two or more as per point.
        current.perPointThickness = s.thickness.size() > 1;
        current.pointCount = int32_t(s.points.size());
        current.materialIndex = s.materialIndex;
        return &current;
    }
    uint32_t hairStrandCountEstimate() override { return uint32_t(strands.size()); }
    float scale() override { return sourceScale; }
    // Resets both cursors and leaves the geometry alone, so the same triangles and strands come
    // out again in the same order.
    void rewind() { nextTriangleIndex = nextStrandIndex = 0; }

private:
    size_t nextTriangleIndex = 0, nextStrandIndex = 0;
    SourceHairStrand current;
};

inline Aabb makeBox(Float3 min, Float3 max)
{
    Aabb box;
    box.min = min;
    box.max = max;
    return box;
}

// A square height image of side × side floats (rows bottom-up) at a detail level.
inline DisplacementMaterialData heightMaterial(const std::vector<float>& heights, int side, int32_t level, float amount,
                                               float shift = 0.0f)
{
    DisplacementMaterialData record;
    record.enabled = 1;
    record.amount = amount;
    record.shift = shift;
    record.levelOfDetail = level;
    record.pixels = ConstRefArray<unsigned char>::copyOf(reinterpret_cast<const unsigned char*>(heights.data()),
                                                         heights.size() * sizeof(float));
    record.width = side;
    record.height = side;
    record.type = HDR_MONO;
    return record;
}

// Height 1 everywhere at detail level 1: shells run from just below the tips to the tips.
inline DisplacementMaterialData fullHeightMaterial(float amount)
{
    return heightMaterial(std::vector<float>(4, 1.0f), 2, 1, amount);
}

inline bool samePoint(const Float3& a, const Float3& b) { return !(a != b); }
inline bool sameBox(const Aabb& a, const Aabb& b) { return samePoint(a.min, b.min) && samePoint(a.max, b.max); }

inline Float3 randomPoint(std::mt19937& random, float extent)
{
    std::uniform_real_distribution<float> u(-extent, extent);
    // Braced initialisation evaluates left to right, so x, y and z take their draws in that order.
    return {u(random), u(random), u(random)};
}

// Triangles of random size and orientation in a cube; moving ones get random end positions.
inline VectorSource triangleSoup(size_t count, unsigned seed, bool moving = false, float size = 0.3f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> edge(-size, size);
    VectorSource source;
    for (size_t i = 0; i < count; ++i)
    {
        // Corners lie within size of the centre on each axis, so with the default 0.3 the
        // coordinates stay within about 1.3, and within about 1.5 at the end of the motion.
        const Float3 centre = randomPoint(random, 1.0f);
        auto corner = [&] { return Float3{centre.x + edge(random), centre.y + edge(random), centre.z + edge(random)}; };
        SourceTriangle triangle = primitiveTest::flatTriangle(corner(), corner(), corner());
        if (moving)
        {
            // One shift serves all three corners, so a moving triangle slides without turning or
            // changing shape.
            const Float3 shift = randomPoint(random, 0.2f);
            for (int v = 0; v < 3; ++v)
                triangle.endPositions[v] = {triangle.positions[v].x + shift.x, triangle.positions[v].y + shift.y,
                                            triangle.positions[v].z + shift.z};
        }
        // Material indices cycle 0, 1, 2, so neighbours in source order differ in material.
        triangle.materialIndex = int32_t(i % 3);
        source.triangles.push_back(triangle);
    }
    return source;
}

// Smooth strands rising from random roots, tapering to the tip; moving ones sway sideways.
inline VectorSource hairMesh(size_t strandCount, int pointsPerStrand, unsigned seed, bool moving = false)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    VectorSource source;
    for (size_t s = 0; s < strandCount; ++s)
    {
        VectorSource::Strand strand;
        const Float3 root{u(random), -1.0f, u(random)};
        const float bendX = 0.3f * u(random), bendZ = 0.3f * u(random);
        for (int p = 0; p < pointsPerStrand; ++p)
        {
            // h runs from 0 at the root to 1 at the tip. pointsPerStrand must be at least 2,
            // because with 1 this is 0 / 0 and the point becomes NaN.
            const float h = float(p) / float(pointsPerStrand - 1);
            strand.points.push_back({root.x + bendX * h * h, root.y + 1.5f * h, root.z + bendZ * h * h});
            // Thickness falls linearly from 0.02 at h = 0 to 0.02 × 0.2 = 0.004 at h = 1.
            strand.thickness.push_back(0.02f * (1.0f - 0.8f * h));
            if (moving)
                strand.endPoints.push_back({root.x + bendX * h * h + 0.1f * h, root.y + 1.5f * h, root.z + bendZ * h * h});
        }
        source.strands.push_back(std::move(strand));
    }
    return source;
}

// Flat triangles in the z = 0 plane, displaced along z by the material: right prisms.
inline VectorSource displacedGrid(int side, const DisplacementMaterialData& material)
{
    VectorSource source;
    const float step = 2.0f / float(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float x0 = -1.0f + step * float(x), y0 = -1.0f + step * float(y);
            for (int half = 0; half < 2; ++half)
            {
                // Both halves list their corners counter-clockwise seen from +z, so they face the
                // same way and are displaced to the same side.
                SourceTriangle t = half == 0 ? primitiveTest::flatTriangle({x0, y0, 0}, {x0 + step, y0, 0}, {x0, y0 + step, 0})
                                             : primitiveTest::flatTriangle({x0 + step, y0, 0}, {x0 + step, y0 + step, 0},
                                                                           {x0, y0 + step, 0});
                // Texture coordinates equal the x and y position, so they run from -1 to 1 and
                // agree at corners shared by neighbouring triangles.
                t.uv[0] = {t.positions[0].x, t.positions[0].y};
                t.uv[1] = {t.positions[1].x, t.positions[1].y};
                t.uv[2] = {t.positions[2].x, t.positions[2].y};
                t.displacement = &material;
                source.triangles.push_back(t);
            }
        }
    return source;
}

// What a compile of the source makes, made again apart from it: every primitive's reference and
// box, in compile order.
struct Replay
{
    std::vector<uint32_t> references;
    std::map<uint32_t, Aabb> boxes;

    // The returned function holds a pointer to this replay, which must outlive it and stay in
    // place. For an unknown reference it returns false and leaves the box untouched.
    BvhValidator::PrimitiveBounds bounds() const
    {
        return [this](uint32_t reference, Aabb& box) {
            const auto found = boxes.find(reference);
            if (found == boxes.end())
                return false;
            box = found->second;
            return true;
        };
    }
};

inline Replay replay(TriangleSource& source, const DisplacementDataCache* cache)
{
    Replay result;
    // One pair of arrays serves all primitives, so each one is emitted behind the records of those
    // before it. The arrays are dropped at the end; only references and boxes are returned.
    RefVector<Float4> primitives;
    RefVector<Float2> uvs;
    auto keep = [&](GeoPrimitive& primitive) {
        primitive.emit(primitives, uvs);
        Aabb box;
        primitive.bounds(box);
        result.references.push_back(primitive.reference());
        result.boxes[primitive.reference()] = box;
    };
    const float scale = source.scale();
    // Strands go first, then triangles; changing this order would change where the records land. A
    // strand of 4 points gives segments 0, 1 and 2, and one with fewer than 2 points gives none.
    while (const SourceHairStrand* strand = source.nextHairStrand())
        for (int32_t i = 0; i + 1 < strand->pointCount; ++i)
            keep(*TriangleMesh::makeHairSegment(*strand, i, scale));
    while (const SourceTriangle* triangle = source.nextTriangle())
    {
        std::unique_ptr<GeoPrimitive> primitive = makeTrianglePrimitive(*triangle, cache);
        // Invalid triangles are skipped before they emit anything, so there can be fewer
        // references than source triangles.
        if (!primitive->isInvalid())
            keep(*primitive);
    }
    return result;
}

// A lone leaf's node is laid out on the calling thread, read until its next call for one.
inline ReferenceTraversal::Arrays traversalArrays(const TriangleMesh& mesh)
{
    thread_local Bvh::VNode loneLeaf;
    ReferenceTraversal::Arrays arrays;
    if (mesh.isLoneLeaf())
    {
        loneLeaf = mesh.rootNode();
        arrays.nodes = &loneLeaf;
        arrays.nodeCount = 1;
    }
    else
    {
        arrays.nodes = mesh.bvhNodes.get()->data();
        arrays.nodeCount = mesh.bvhNodes.size();
    }
    arrays.references = mesh.primitiveRefs.get()->data();
    arrays.referenceCount = mesh.primitiveRefs.size();
    arrays.primitives = mesh.records();
    arrays.primitiveCount = mesh.recordCount();
    return arrays;
}

inline BvhValidator::MeshArrays validatorArrays(const TriangleMesh& mesh)
{
    return traversalArrays(mesh);
}

inline TraversalHit bruteForceClosest(const Float4* data, const std::vector<uint32_t>& references, const TraversalRay& ray)
{
    TraversalHit best;
    for (uint32_t reference : references)
    {
        float t;
        // Each primitive is tested up to the ray's full tMax, not up to the best t so far, so the
        // choice between hits rests on improves alone, which sees both distance and reference. It
        // runs only after a hit, when t has been set.
        if (primitiveRecord::intersect(data, reference, ray, ray.tMax, t) && best.improves(t, reference))
        {
            best.t = t;
            best.primitive = reference;
        }
    }
    return best;
}

// Rays from outside the box towards random points inside it, at random shutter times.
inline TraversalRay randomRay(std::mt19937& random, const Aabb& box)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto inside = [&] {
        return Float3{box.min.x + u(random) * (box.max.x - box.min.x), box.min.y + u(random) * (box.max.y - box.min.y),
                      box.min.z + u(random) * (box.max.z - box.min.z)};
    };
    const Float3 target = inside();
    // Two points in the box are at most √3, about 1.73, times its longest side apart. Stepping
    // back twice that side from the target thus puts the origin outside any box that is not a
    // single point.
    const float reach = 2.0f * std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    std::normal_distribution<float> n(0.0f, 1.0f);
    // Three normal draws scaled to unit length give directions spread evenly over the sphere,
    // where uniform draws from a cube would favour its corners.
    Float3 direction{n(random), n(random), n(random)};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    direction = {direction.x / length, direction.y / length, direction.z / length};
    TraversalRay ray;
    ray.origin = {target.x - reach * direction.x, target.y - reach * direction.y, target.z - reach * direction.z};
    ray.direction = direction;
    ray.time = u(random);
    return ray;
}

// Counts of rays where the hierarchy and brute force disagree on hit, primitive or t.
struct Agreement
{
    // hits counts the brute-force hits, not those of the hierarchy.
    size_t rays = 0, hits = 0, disagreements = 0;
    std::string firstDisagreement;
};

// references must belong to the records of this mesh, because brute force looks them up there.
inline Agreement compareWithBruteForce(const TriangleMesh& mesh, const std::vector<uint32_t>& references, size_t rayCount,
                                       unsigned seed, const float* fixedTime = nullptr)
{
    const ReferenceTraversal traversal(traversalArrays(mesh));
    std::mt19937 random(seed);
    Agreement result;
    for (size_t i = 0; i < rayCount; ++i)
    {
        TraversalRay ray = randomRay(random, mesh.bounds);
        // The time is replaced after the ray is drawn, so a given seed yields the same origins and
        // directions with or without a fixed time.
        if (fixedTime)
            ray.time = *fixedTime;
        const TraversalHit expected = bruteForceClosest(mesh.records(), references, ray);
        const TraversalHit found = traversal.closestHit(ray);
        const bool any = traversal.anyHit(ray);
        ++result.rays;
        result.hits += expected.isHit();
        // t is compared exactly, with no tolerance. If only the any-hit answer differs, the
        // message shows the same primitive and distance on both sides.
        if (found.primitive != expected.primitive || found.t != expected.t || any != expected.isHit())
        {
            if (result.disagreements++ == 0)
                result.firstDisagreement = "ray " + std::to_string(i) + ": primitive " + std::to_string(found.primitive)
                                           + " at " + std::to_string(found.t) + " instead of "
                                           + std::to_string(expected.primitive) + " at " + std::to_string(expected.t);
        }
    }
    return result;
}

inline std::string boxText(const Aabb& box)
{
    char text[200];
    // Nine significant digits tell any two different floats apart, so equal text means equal
    // boxes. A number takes at most 15 characters, so six of them with separators come to 97 and
    // fit the buffer.
    std::snprintf(text, sizeof text, "(%.9g %.9g %.9g|%.9g %.9g %.9g)", double(box.min.x), double(box.min.y),
                  double(box.min.z), double(box.max.x), double(box.max.y), double(box.max.z));
    return text;
}

// The hierarchy below a child as nested text, children in slot order and leaf entries sorted,
// so two builds of the same tree compare equal whatever order their workers wrote it in.
inline std::string shapeOf(const Bvh::Builder& builder, bool meshFormat, int32_t reference = 0)
{
    if (reference >= 0)
    {
        // A reference that is not negative is four times the node's index: 8 means node 2, and the
        // default 0 is the root.
        const Bvh::VNode& node = builder.nodes[size_t(reference) / 4];
        std::string text = "[";
        for (int c = 0; c < 2; ++c)
        {
            const Aabb box = Bvh::childBox(node, c);
            text += boxText(box);
            // An unusable box marks a slot without a child; its child value is not followed.
            text += Bvh::isUnusableBox(box) ? "-" : shapeOf(builder, meshFormat, node.child[c]);
        }
        return text + "]";
    }
    std::vector<uint32_t> entries;
    // A negative reference is the complement of the leaf's first position in indices: -1 starts at
    // 0, -6 at 5.
    for (size_t i = size_t(~reference); i < builder.indices.size(); ++i)
    {
        const uint32_t entry = builder.indices[i];
        if (meshFormat && entry == Bvh::emptyChild)
            break;
        // The mesh format ends a leaf with a separate emptyChild entry; the other stores its last
        // entry complemented, which makes it negative as a signed number. Entries 9, 4, ~7 there
        // and 9, 4, 7, emptyChild here both give {4,7,9,}.
        const bool last = !meshFormat && int32_t(entry) < 0;
        entries.push_back(last ? ~entry : entry);
        if (last)
            break;
    }
    std::sort(entries.begin(), entries.end());
    std::string text = "{";
    for (uint32_t entry : entries)
        text += std::to_string(entry) + ",";
    return text + "}";
}

// Random boxes of random size in a cube.
inline std::vector<Aabb> randomBoxes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    // The lower limit keeps every side above zero, so no box is flat.
    std::uniform_real_distribution<float> size(0.001f, 0.1f);
    std::vector<Aabb> boxes(count);
    for (Aabb& box : boxes)
    {
        const Float3 p = randomPoint(random, 1.0f);
        box.min = p;
        box.max = {p.x + size(random), p.y + size(random), p.z + size(random)};
    }
    return boxes;
}

// Takes its argument by value, so the caller's list keeps its order. Two lists sorted this way
// compare equal whenever they hold the same names equally often.
inline std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace meshTest
