/*
 * Each test starts from a hierarchy that the validator accepts, breaks one thing in a writable
 * copy and expects the check to report it. The copies come from really compiled meshes, scenes and
 * emitter tables, so the arrays have the layout that the traversal reads. Hand-picked faults are
 * matched against a part of the expected message. Random faults are instead held against traced
 * rays: a change may pass the check only if no ray's hit changes. The scene and emitter tests
 * share one small compiled scene with a moving instance.
 */
#include "geometry/bvh/BvhValidator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "contract/InstanceTransform.h"
#include "geometry/emission/EmissionCdfBuilder.h"
#include "geometry/scene/VectorSourceTestSupport.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "shaders/EmitterMaterialData.h"

namespace bvhValidatorTest
{
// Holds plain vectors, so copying the struct copies the arrays and a test can damage one copy
// while the sound one stays as it was.
struct MeshCopy
{
    std::vector<Bvh::VNode> nodes;
    std::vector<uint32_t> references;
    std::vector<Float4> data;
    size_t primitives = 0;

    // Passes pointers into the vectors, so it sees whatever a test has changed, including a
    // changed array length. The empty text means no rule is broken. The expected primitive count
    // stays the one of the compiled mesh, whatever happened to the references.
    std::string check() const
    {
        return BvhValidator::checkMeshHierarchy({nodes.data(), nodes.size(), references.data(), references.size(),
                                                 data.data(), data.size(), nullptr, 0, {}},
                                                primitives);
    }
    // A position in the reference array that holds a primitive of a leaf with two or more.
    size_t sharedLeafEntry() const
    {
        // End marks separate the leaves, so two neighbours that are both no end mark belong to one
        // leaf. With a, end, b, c, end the result is 2. Writing the bound as i + 1 < size keeps an
        // empty array from wrapping below zero.
        for (size_t i = 0; i + 1 < references.size(); ++i)
            if (references[i] != Bvh::emptyChild && references[i + 1] != Bvh::emptyChild)
                return i;
        // Zero is also the answer when no leaf holds two primitives, so callers need a mesh that
        // has such a leaf.
        return 0;
    }
};

// Compiles a triangle soup and copies its arrays out of the reference-counted mesh, which is
// released on return. The same count and seed ask for the same soup.
MeshCopy compiledSoup(size_t count = 60, unsigned seed = 17)
{
    meshTest::VectorSource source = meshTest::triangleSoup(count, seed);
    RefPtr<TriangleMesh> mesh(new TriangleMesh());
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns a MeshCopy.
    EXPECT_TRUE(mesh->compile(source, nullptr, 0, nullptr, nullptr, 8));
    MeshCopy copy;
    copy.nodes.assign(mesh->bvhNodes.get()->begin(), mesh->bvhNodes.get()->end());
    copy.references.assign(mesh->primitiveRefs.get()->begin(), mesh->primitiveRefs.get()->end());
    copy.data.assign(mesh->primitiveData.get()->begin(), mesh->primitiveData.get()->end());
    // The number of triangles, not the length of the reference array: that array also holds end
    // marks, and a spatial split can name one triangle in several leaves.
    copy.primitives = size_t(mesh->triangleCount);
    return copy;
}

// A child slot of some node whose box is a proper box, chosen at random.
std::pair<size_t, int> randomChild(const MeshCopy& mesh, std::mt19937& random)
{
    // Draws until it meets a usable box, so the mesh must have at least one or the loop does not
    // end. Slots without a child are passed over because changing them would test nothing.
    while (true)
    {
        const size_t node = size_t(random() % mesh.nodes.size());
        const int side = int(random() % 2);
        if (!Bvh::isUnusableBox(Bvh::childBox(mesh.nodes[node], side)))
            return {node, side};
    }
}

// Every axis scaled by factor about the box's centre, or moved by share of its extent, each in a
// random direction.
void reshape(Bvh::VNode& node, int side, float factor, float share, std::mt19937& random)
{
    Aabb box = Bvh::childBox(node, side);
    for (unsigned axis = 0; axis < 3; ++axis)
    {
        // The box is taken apart into centre and half extent, so that scaling leaves the centre in
        // place. For an axis from 0 to 10 and factor 0.7 the result is 1.5 to 8.5.
        const float centre = 0.5f * (box.min[axis] + box.max[axis]), half = 0.5f * (box.max[axis] - box.min[axis]);
        // The share refers to the full extent, hence twice the half. For an axis from 0 to 10 and
        // share 0.2 the shift is 2 either way, giving 2 to 12 or -2 to 8. A number is drawn even
        // when share is 0, so each call uses three.
        const float shift = (random() % 2 ? share : -share) * 2.0f * half;
        box.min[axis] = centre + shift - factor * half;
        box.max[axis] = centre + shift + factor * half;
    }
    Bvh::setChildBox(node, side, box);
}

// Returns one hit per ray in the order of the rays, which lets two results be compared position by
// position.
std::vector<TraversalHit> trace(const MeshCopy& mesh, const std::vector<TraversalRay>& rays)
{
    const ReferenceTraversal traversal({mesh.nodes.data(), mesh.nodes.size(), mesh.references.data(),
                                        mesh.references.size(), mesh.data.data(), mesh.data.size(), nullptr, 0, {}});
    std::vector<TraversalHit> hits;
    for (const TraversalRay& ray : rays)
        hits.push_back(traversal.closestHit(ray));
    return hits;
}

// Distances are compared exactly, with no tolerance: the corruptions change nodes and references
// but not the primitive records. Both lists must come from the same rays, since only the length of
// the first is looked at.
bool sameHits(const std::vector<TraversalHit>& a, const std::vector<TraversalHit>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].primitive != b[i].primitive || a[i].t != b[i].t)
            return false;
    return true;
}

// Child references that are zero or more lead to inner nodes and hold four times the node's
// position, so a returned 12 means node 3. Negative ones are leaves. The parent and its side come
// back through the two reference parameters; with -1 they lie past their ranges and must not be
// used as indices.
int32_t firstInnerChild(const std::vector<Bvh::VNode>& nodes, size_t& node, int& side)
{
    for (node = 0; node < nodes.size(); ++node)
        for (side = 0; side < 2; ++side)
            if (nodes[node].child[side] >= 0)
                return nodes[node].child[side];
    return -1;
}
} // namespace bvhValidatorTest

using namespace bvhValidatorTest;

TEST(BvhValidator, NamesTheFirstBrokenRuleOfAMeshHierarchy)
{
    const MeshCopy sound = compiledSoup();
    // If the starting mesh already broke a rule, the messages below could come from that instead
    // of from the damage done.
    ASSERT_EQ(sound.check(), "");
    // The cases on parents and children need an inner node below another one, which a tiny
    // hierarchy would not have.
    ASSERT_GT(sound.nodes.size(), 3u);

    struct Case
    {
        const char* what;
        std::function<void(MeshCopy&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"child beyond the nodes", [](MeshCopy& m) { m.nodes[0].child[0] = int32_t(m.nodes.size() * 4); },
         "outside the node array"},
        {"leaf beyond the references", [](MeshCopy& m) { m.nodes[0].child[0] = ~int32_t(m.references.size()); },
         "outside the index array"},
        {"leaf without its end", [](MeshCopy& m) { m.references.back() = m.references[m.references.size() - 2]; },
         "does not end in 0xFFFFFFFF"},
        {"reference past the records",
         [](MeshCopy& m) { m.references[m.sharedLeafEntry()] = uint32_t(m.data.size() + 3) * 8u; }, "names no whole record"},
        {"reference of no kind", [](MeshCopy& m) { m.references[m.sharedLeafEntry()] |= 5u; }, "names no whole record"},
        {"parent after child",
         [](MeshCopy& m) {
             size_t node;
             int side;
             const int32_t child = firstInnerChild(m.nodes, node, side);
             // Dividing by four turns the reference into the child's position. The child is then
             // pointed back at its own parent, making a cycle that a traversal would follow
             // without end.
             m.nodes[size_t(child / 4)].child[0] = int32_t(node) * 4;
         },
         "does not follow its parent"},
        {"node reached twice",
         [](MeshCopy& m) {
             size_t node;
             int side;
             const int32_t child = firstInnerChild(m.nodes, node, side);
             m.nodes[node].child[1 - side] = child;
             // The box goes along with the reference. An unusable box in the other slot would make
             // it count as no child, and a box of its own could miss the primitives it now leads
             // to.
             Bvh::setChildBox(m.nodes[node], 1 - side, Bvh::childBox(m.nodes[node], side));
         },
         "reached twice"},
        {"primitive left out",
         [](MeshCopy& m) {
             const size_t i = m.sharedLeafEntry();
             // Repeating the neighbour keeps the leaf's length and end mark as they were. The
             // number of distinct primitives drops by one, provided that no other leaf names the
             // overwritten one.
             m.references[i] = m.references[i + 1];
         },
         "primitives referenced instead of"},
        {"box beside its primitives",
         [](MeshCopy& m) {
             // A proper box, so the slot still counts as a child, but far away from the triangles
             // below it.
             Aabb far;
             far.min = {100, 100, 100};
             far.max = {101, 101, 101};
             Bvh::setChildBox(m.nodes[0], 0, far);
         },
         "box misses primitive"},
        {"a record no one names", [](MeshCopy& m) { m.data.resize(m.data.size() + 7); }, "spans"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one case's damage out of the next.
        MeshCopy broken = sound;
        c.breakIt(broken);
        EXPECT_NE(broken.check().find(c.message), std::string::npos) << broken.check();
    }
}

// Random corruptions of a split hierarchy with spatial splits: a child box shrunk by 30% or
// moved by 20% of its size, a child reference or a primitive reference replaced at random.
// Whatever the validator lets pass must leave the hit of every ray as it was.
TEST(BvhValidator, EveryCorruptionThatChangesAHitIsCaught)
{
    const MeshCopy sound = compiledSoup(300, 23);
    ASSERT_EQ(sound.check(), "");
    std::mt19937 rayRandom(5);
    std::vector<TraversalRay> rays;
    const Aabb bounds{{-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}};
    for (int i = 0; i < 1500; ++i)
    {
        rays.push_back(meshTest::randomRay(rayRandom, bounds));
        rays.back().time = 0.0f;
    }
    // The hits of the undamaged mesh are the yardstick for each corrupted copy below.
    const std::vector<TraversalHit> expected = trace(sound, rays);

    struct Corruption
    {
        const char* what;
        std::function<void(MeshCopy&, std::mt19937&)> apply;
    };
    const Corruption corruptions[] = {
        {"box shrunk by 30%",
         [](MeshCopy& m, std::mt19937& r) {
             const auto [node, side] = randomChild(m, r);
             reshape(m.nodes[node], side, 0.7f, 0.0f, r);
         }},
        {"box moved by 20%",
         [](MeshCopy& m, std::mt19937& r) {
             const auto [node, side] = randomChild(m, r);
             reshape(m.nodes[node], side, 1.0f, 0.2f, r);
         }},
        {"child reference",
         [](MeshCopy& m, std::mt19937& r) {
             const auto [node, side] = randomChild(m, r);
             // Either an inner reference (node 3 gives 12) or a leaf reference (position 5 gives
             // ~5, which is -6). Both stay inside their arrays, so the range rules alone cannot
             // find them. A leaf may now start in the middle of another leaf or on an end mark,
             // and the old value may be drawn again.
             m.nodes[node].child[side] = r() % 2 ? int32_t(r() % m.nodes.size()) * 4 : ~int32_t(r() % m.references.size());
         }},
        {"primitive reference",
         [](MeshCopy& m, std::mt19937& r) {
             size_t at = size_t(r() % m.references.size());
             // End marks are passed over so that the leaves keep their lengths and only the
             // primitive named changes.
             while (m.references[at] == Bvh::emptyChild)
                 at = size_t(r() % m.references.size());
             uint32_t other = m.references[size_t(r() % m.references.size())];
             // The replacement must be a primitive other than the present one, so the entry really
             // changes. This needs a mesh with at least two different references.
             while (other == Bvh::emptyChild || other == m.references[at])
                 other = m.references[size_t(r() % m.references.size())];
             m.references[at] = other;
         }},
    };
    for (const Corruption& corruption : corruptions)
    {
        SCOPED_TRACE(corruption.what);
        // Seeded anew for each kind of corruption, so the rounds of one kind do not depend on how
        // many numbers another has drawn.
        std::mt19937 random(31);
        // A round ends in one of three ways: caught, passed with the same hits, or passed with
        // other hits. The second is harmless and is not counted, because a moved box can still
        // cover its primitives.
        int caught = 0, passedWithOtherHits = 0;
        for (int round = 0; round < 200; ++round)
        {
            MeshCopy broken = sound;
            corruption.apply(broken, random);
            if (!broken.check().empty())
                ++caught;
            else if (!sameHits(trace(broken, rays), expected))
                ++passedWithOtherHits;
        }
        EXPECT_EQ(passedWithOtherHits, 0);
        // More than a quarter of the 200 rounds must be caught. Without this floor the test would
        // also pass if the corruptions had no effect.
        EXPECT_GT(caught, 50);
    }
}

// The box rules cannot tell whether a shrunk box still holds a hair segment; the rays can.
TEST(BvhValidator, RaysFindWhatTheBoxRulesCannotProve)
{
    meshTest::VectorSource source = meshTest::hairMesh(40, 6, 3);
    RefPtr<TriangleMesh> mesh(new TriangleMesh());
    ASSERT_TRUE(mesh->compile(source, nullptr, 0, nullptr, nullptr, 1));
    // The same arguments as for the compiled source, so that the replay yields the references and
    // boxes of the primitives that the mesh was compiled from.
    meshTest::VectorSource again = meshTest::hairMesh(40, 6, 3);
    const meshTest::Replay replayed = meshTest::replay(again, nullptr);
    // The primitives field stays 0 here. The calls below pass the replay's count and bounds to the
    // validator directly instead of using check.
    MeshCopy copy;
    copy.nodes.assign(mesh->bvhNodes.get()->begin(), mesh->bvhNodes.get()->end());
    copy.references.assign(mesh->primitiveRefs.get()->begin(), mesh->primitiveRefs.get()->end());
    copy.data.assign(mesh->primitiveData.get()->begin(), mesh->primitiveData.get()->end());
    // The result only points into the vectors of its argument. It is made anew for each call and
    // must not outlive the copy or a change of a vector's size.
    auto arrays = [](const MeshCopy& m) {
        return BvhValidator::MeshArrays{m.nodes.data(), m.nodes.size(), m.references.data(), m.references.size(),
                                        m.data.data(), m.data.size(), nullptr, 0, {}};
    };
    const size_t count = replayed.references.size();
    // The rays must agree on the sound mesh first; otherwise a difference found later would not
    // show that the shrunk boxes caused it.
    ASSERT_EQ(BvhValidator::checkMeshRays(arrays(copy), count, 2000, replayed.bounds()), "");

    // Every leaf box shrunk to the centres of its primitives' boxes: it still meets each of them.
    for (Bvh::VNode& node : copy.nodes)
        for (int side = 0; side < 2; ++side)
        {
            // Inner children keep their boxes, so the path down to each leaf stays open and only
            // the last box is too small.
            if (node.child[side] >= 0 || Bvh::isUnusableBox(Bvh::childBox(node, side)))
                continue;
            Aabb centres;
            // A leaf reference is the inverted position of its first entry: -6 leads to entry 5.
            // The entries run on to the end mark.
            for (size_t i = size_t(~node.child[side]); copy.references[i] != Bvh::emptyChild; ++i)
            {
                const Aabb& box = replayed.boxes.at(copy.references[i]);
                centres.grow({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2});
            }
            // A leaf with one primitive has a single centre, and a point box counts as no child.
            // Widening by 1e-4 on either side keeps it a real box: a centre at 0.5 becomes 0.4999
            // to 0.5001.
            centres.grow({centres.min.x - 1e-4f, centres.min.y - 1e-4f, centres.min.z - 1e-4f});
            centres.grow({centres.max.x + 1e-4f, centres.max.y + 1e-4f, centres.max.z + 1e-4f});
            Bvh::setChildBox(node, side, centres);
        }
    // Each leaf box contains the centre of each of its primitives' boxes, so it meets them all and
    // the box rules have nothing to object to. The next line shows that rays aimed at the
    // primitives do notice.
    EXPECT_EQ(BvhValidator::checkMeshHierarchy(arrays(copy), count, replayed.bounds()), "");
    EXPECT_NE(BvhValidator::checkMeshRays(arrays(copy), count, 2000, replayed.bounds()).find("ray "), std::string::npos);
}

TEST(BvhValidator, InstanceHierarchiesEncloseEveryElementOnce)
{
    const std::vector<Aabb> boxes = meshTest::randomBoxes(40, 2);
    Bvh::Builder builder;
    builder.build(boxes.data(), boxes.size(), Bvh::Builder::INSTANCE_MODE);
    ASSERT_EQ(BvhValidator::checkInstanceHierarchy(builder.nodes, builder.indices, boxes.data(), boxes.size(), true), "");

    struct Case
    {
        const char* what;
        std::function<void(Bvh::Builder&)> breakIt;
        const char* message;
    };
    // An inverted entry ends an instance leaf. Turning the first entry back to its plain form, ~7
    // to 7, takes that end away, so the leaf runs on into the next entry and breaks the rule of
    // one element per leaf.
    const Case cases[] = {
        {"shrunk child box",
         [](Bvh::Builder& b) {
             Aabb box = Bvh::childBox(b.nodes.back(), 0);
             // Cuts the box to half its width from the upper side: 2 to 6 becomes 2 to 4.
             box.max.x = box.min.x + 0.5f * (box.max.x - box.min.x);
             Bvh::setChildBox(b.nodes.back(), 0, box);
         },
         "does not enclose"},
        {"shrunk root box",
         [](Bvh::Builder& b) {
             Aabb box = Bvh::childBox(b.nodes[0], 1);
             // Flat in y and thin in z, but with its width in x kept. The box is neither a point
             // nor inverted, so the slot still counts as a child and is held against the elements
             // below it.
             box.max.y = box.min.y;
             box.max.z = box.min.z + 1e-3f;
             Bvh::setChildBox(b.nodes[0], 1, box);
         },
         "does not enclose"},
        {"leaf of two", [](Bvh::Builder& b) { b.indices[0] = ~b.indices[0]; }, "more than one element"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bvh::Builder broken = builder;
        c.breakIt(broken);
        const std::string message =
            BvhValidator::checkInstanceHierarchy(broken.nodes, broken.indices, boxes.data(), boxes.size(), true);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }

    // Identical boxes keep every box check sound: only the count of the elements is wrong.
    const std::vector<Aabb> same(4, boxes[0]);
    Bvh::Builder twice;
    twice.build(same.data(), same.size(), Bvh::Builder::INSTANCE_MODE);
    // The element of the first leaf is lost and that of the second occurs twice, while the number
    // of entries stays the same. Only counting each element by itself can show this.
    twice.indices[0] = twice.indices[1];
    const std::string message =
        BvhValidator::checkInstanceHierarchy(twice.nodes, twice.indices, same.data(), same.size(), true);
    EXPECT_NE(message.find(" occurs 0 times"), std::string::npos) << message;
}

namespace bvhValidatorTest
{
// A compiled scene of two meshes under three instances, one of them moving, with writable
// copies of its arrays.
struct SceneCopy
{
    sceneTest::MeshAttributes grid = sceneTest::grid(3, 3), strip = sceneTest::grid(4, 1);
    std::unique_ptr<SceneGeometry> scene;
    GeometryData data;

    SceneCopy()
    {
        using namespace sceneTest;
        RefPtr<MeshSceneGraphNode> a = meshNode(grid), b = meshNode(strip, 1);
        // The first mesh stands under two transforms and the second under one. Two matrices in the
        // middle transform make it the moving instance.
        RefPtr<GroupSceneGraphNode> root =
            groupNode({transformNode(a.get(), {translation(0, 0, 1)}).get(),
                       transformNode(a.get(), {rotationZ(0.5f, 4, 0, 0), rotationZ(0.7f, 4, 1, 0)}).get(),
                       transformNode(b.get(), {scaling(2.0f)}).get()});
        scene = std::make_unique<SceneGeometry>(root.get(), 2, 3);
        scene->compile(1, nullptr, nullptr);
        scene->toGeometryData(data);
        // Only these three arrays become writable copies; the others stay as toGeometryData set
        // them. A case that changes another array has to copy it first.
        own(data.bvhNodes);
        own(data.primitiveRefs);
        own(data.instanceTransforms);
    }
    template <typename T>
    static void own(VersionedRef<RefVector<T>>& ref)
    {
        // The cast selects construction from a plain vector, so the elements are copied into a new
        // RefVector. Only the reference in this data is replaced, and the scene keeps its own
        // array. The old reference must not be null.
        ref.ref = new RefVector<T>(static_cast<const std::vector<T>&>(*ref.ref));
    }
    std::vector<Bvh::VNode>& nodes() { return *data.bvhNodes.ref; }
    // The node positions of the instance roots, in array order.
    std::vector<size_t> roots()
    {
        // A slot number of zero or more marks an instance root; other nodes carry a negative one.
        std::vector<size_t> out;
        for (size_t i = 0; i < nodes().size(); ++i)
            if (nodes()[i].instanceSlot >= 0)
                out.push_back(i);
        return out;
    }
    // The second instance, under the transform with two matrices. Cases that change sample 1 need
    // it, since an instance that stands still has one sample.
    const InstanceRecord& moving() const { return scene->instances.instances[1]; }
};
} // namespace bvhValidatorTest

TEST(BvhValidator, NamesTheFirstBrokenRuleOfACombinedScene)
{
    struct Case
    {
        const char* name;
        std::function<void(SceneCopy&)> breakIt;
        const char* fault;
    };
    const Case cases[] = {
        {"slot between records", [](SceneCopy& s) { s.nodes()[s.roots()[0]].instanceSlot += 1; }, "is no transform record"},
        {"one record twice",
         [](SceneCopy& s) { s.nodes()[s.roots()[1]].instanceSlot = s.nodes()[s.roots()[0]].instanceSlot; },
         "named twice"},
        {"moving root without flag",
         [](SceneCopy& s) {
             // The order of the roots in the array need not be that of the instances, so the flag
             // is cleared on all of them. This changes only the moving one, as the others must be
             // 0 already.
             for (size_t r : s.roots())
                 s.nodes()[r].instanceFlag = 0;
         },
         "instance flag"},
        {"mesh node not rebased",
         [](SceneCopy& s) {
             // The last node belongs to the last mesh. Its references are put back to mesh-local
             // values: four times the node offset is taken from an inner child, while a leaf has
             // the offset added because it is stored inverted. With offset 4, ~10 (-11) becomes
             // -7, which is ~6.
             Bvh::VNode& node = s.nodes().back();
             for (int32_t& child : node.child)
                 if (child >= 0)
                     child -= int32_t(4 * s.scene->instances.meshes.rbegin()->second.nodeOffset);
                 else
                     child += int32_t(s.scene->instances.meshes.rbegin()->second.primitiveRefOffset);
         },
         "mesh "},
        {"reference not rebased",
         [](SceneCopy& s) {
             std::vector<uint32_t>& refs = *s.data.primitiveRefs.ref;
             // The last entry is an end mark, so the one before it is a primitive. A reference
             // holds the record's position times eight with the kind in the low bits, so
             // subtracting a multiple of eight moves the position and keeps the kind.
             refs[refs.size() - 2] -= uint32_t(8 * s.scene->instances.meshes.rbegin()->second.primitiveDataOffset);
         },
         "mesh 1"},
        {"inverse off",
         [](SceneCopy& s) {
             Float4* record = s.data.instanceTransforms.ref->data() + s.moving().transformRecordOffset;
             instanceTransform::Sample sample = instanceTransform::readSample(record, 1);
             // Only the inverse of the second sample changes and its matrix stays, so the two no
             // longer undo each other.
             sample.inverse[4] *= 1.5f;
             instanceTransform::writeSample(record, 1, sample);
         },
         "inverse does not fit"},
        {"top-level box too small",
         [](SceneCopy& s) {
             // The last top-level node is the one right above the instance roots.
             Bvh::VNode& node = s.nodes()[s.roots().front() - 1];
             node.childBounds[0][1].x -= 0.5f;
         },
         "top level"},
        {"instance count", [](SceneCopy& s) { s.data.instanceCount = 4; }, "instance count"},
        {"material base past the slots",
         [](SceneCopy& s) {
             Float4* record = s.data.instanceTransforms.ref->data() + s.moving().transformRecordOffset;
             // The header is read, changed in one field and written back whole, so the record's
             // other values stay valid and cannot set off another message.
             instanceTransform::Header header = instanceTransform::readHeader(record);
             header.materialBase = 2;
             instanceTransform::writeHeader(record, header);
         },
         "outside the scene's slots"},
        {"UV offset of another mesh",
         [](SceneCopy& s) {
             Float4* record = s.data.instanceTransforms.ref->data() + s.moving().transformRecordOffset;
             instanceTransform::Header header = instanceTransform::readHeader(record);
             header.uvOffset += 1;
             instanceTransform::writeHeader(record, header);
         },
         "UV offset"},
    };
    SceneCopy sound;
    // Fatal, because the cases index the first two roots without checking.
    ASSERT_EQ(sound.roots().size(), 3u);
    EXPECT_EQ(BvhValidator::checkSceneGeometry(sound.data), "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Compiled anew for each case: the arrays sit behind shared references, so damage to a
        // shared scene would reach the later cases.
        SceneCopy broken;
        c.breakIt(broken);
        EXPECT_NE(BvhValidator::checkSceneGeometry(broken.data).find(c.fault), std::string::npos)
            << BvhValidator::checkSceneGeometry(broken.data);
    }
}

TEST(BvhValidator, NamesBrokenEmitterTables)
{
    SceneCopy scene;
    std::vector<EmitterMaterialData> table(2);
    for (EmitterMaterialData& material : table)
    {
        // Both materials emit with equal power and sampling rate, so the builder gets emitters to
        // put into its tables.
        material.kind = EmitterMaterialData::Emitting;
        material.power = 1.0f;
        material.samplingRate = 1.0f;
    }
    EmissionCdfBuilder builder;
    builder.build(scene.scene->instances, table, 3, nullptr);
    EmitterData sound;
    builder.copyTo(sound);
    EXPECT_EQ(BvhValidator::checkEmitterTables(sound, scene.data), "");

    // Copying EmitterData shares its arrays, so the change is made on plain vectors that are then
    // wrapped in new ones, leaving sound untouched. The counts are kept, which lets the arrays
    // disagree with them.
    auto broken = [&](const std::function<void(std::vector<float>&, std::vector<Float2>&)>& change) {
        EmitterData copy = sound;
        std::vector<float> cdf(sound.cdf.ref->begin(), sound.cdf.ref->end());
        std::vector<Float2> records(sound.emitters.ref->begin(), sound.emitters.ref->end());
        change(cdf, records);
        copy.cdf.ref = new RefVector<float>(cdf);
        copy.emitters.ref = new RefVector<Float2>(records);
        return BvhValidator::checkEmitterTables(copy, scene.data);
    };
    // The records keep integers as the bit patterns of floats. Copying the bytes stores 1 as those
    // bits; a conversion to 1.0f would give a quite different number.
    auto bits = [](uint32_t value) {
        float out;
        std::memcpy(&out, &value, sizeof out);
        return out;
    };
    // The start table closes with the array's length, so one more entry makes the two disagree.
    // These four cases ask for some message, not for a certain text.
    EXPECT_NE(broken([](std::vector<float>& cdf, std::vector<Float2>&) { cdf.push_back(0.0f); }), "");
    // The transform record must start at the position named here, and position 1 lies inside the
    // first record.
    EXPECT_NE(broken([&](std::vector<float>&, std::vector<Float2>& records) { records[0].x = bits(1); }), "");
    EXPECT_NE(broken([&](std::vector<float>&, std::vector<Float2>& records) { records[0].y = bits(uint32_t(sound.emitterCount + sound.emitterMeshCount)); }), "");
    // Puts a larger value before a smaller one, which breaks the ascending order. It works only
    // because the first two entries differ.
    EXPECT_NE(broken([](std::vector<float>& cdf, std::vector<Float2>&) { std::swap(cdf[0], cdf[1]); }), "");
}
