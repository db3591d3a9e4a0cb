// The two-level emitter sampling tables over compiled scenes: the instance and mesh
// distributions, rebased triangle records, material weights, the sampling they give, and what a
// cancelled build leaves published.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "contract/EmitterRecords.h"
#include "contract/PrimitiveIntersection.h"
#include "contract/GeoMath.h"
#include "contract/InstanceTransform.h"
#include "geometry/bvh/BvhValidator.h"
#include "geometry/emission/EmissionCdfBuilder.h"
#include "geometry/emission/EmitterAliasTable.h"
#include "geometry/emission/EmitterTestScenes.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/scene/MeshAttributesTestSupport.h"
#include "geometry/scene/TriangleMesh.h"
#include "shaders/EmitterMaterialData.h"

namespace emissionCdfTest
{
using namespace sceneTest;

EmitterMaterialData emitting(float power, float samplingRate = 1.0f)
{
    EmitterMaterialData material;
    material.kind = EmitterMaterialData::Emitting;
    material.power = power;
    material.samplingRate = samplingRate;
    return material;
}

uint32_t word(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Built
{
    std::unique_ptr<SceneGeometry> scene;
    GeometryData geometry;
    EmitterData emitters;
};

Built buildTables(SceneGraphNode* root, const std::vector<EmitterMaterialData>& table, uint64_t level = 5)
{
    Built out;
    out.scene = std::make_unique<SceneGeometry>(root, table.size(), level);
    out.scene->compile(1, nullptr, nullptr);
    EXPECT_TRUE(out.scene->done);
    out.scene->toGeometryData(out.geometry);
    EmissionCdfBuilder builder;
    builder.build(out.scene->instances, table, level, nullptr);
    builder.copyTo(out.emitters);
    if (!out.scene->instances.singleMesh)
    {
        EXPECT_EQ(BvhValidator::checkEmitterTables(out.emitters, out.geometry), "");
    }
    return out;
}

// The primitive reference of emitter triangle record r (five float2 each, reference at byte 36).
uint32_t triangleReference(const std::vector<Float2>& records, size_t first)
{
    return word(records[first + 4].y);
}
} // namespace emissionCdfTest

using namespace emissionCdfTest;

// Weights T and 4T: the second instance starts at 1 / 5 of the scene's emission.
TEST(EmissionCdfBuilder, InstanceDistributionFollowsTheSquaredScale)
{
    const MeshAttributes mesh = grid(2, 2);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(node.get(), {translation(0, 0, 0)}).get(),
                                                  transformNode(node.get(), {scaling(2.0f)}).get()});
    const Built built = buildTables(root.get(), {emitting(3.0f)});
    const EmitterData& e = built.emitters;
    EXPECT_EQ(e.emitterCount, 2);
    EXPECT_EQ(e.emitterMeshCount, 1);
    EXPECT_EQ(e.changeLevel, 5u);
    const std::vector<float> cdf = elements(e.cdf);
    ASSERT_EQ(cdf.size(), 2u + 1u + 1u + 8u);
    EXPECT_EQ(cdf[0], 0.0f);
    EXPECT_FLOAT_EQ(cdf[1], 0.2f);
    EXPECT_EQ(word(cdf[2]), 4u);
    EXPECT_EQ(word(cdf[3]), uint32_t(cdf.size()));
    const std::vector<Float2> records = elements(e.emitters);
    // The records, then an alias column for every CDF element.
    ASSERT_EQ(records.size(), 2u + 5u * 8u + cdf.size());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(word(records[size_t(i)].x), built.scene->instances.instances[size_t(i)].transformRecordOffset);
        EXPECT_EQ(word(records[size_t(i)].y), 2u);
    }
    const std::vector<Float2> weights = elements(e.materialWeights);
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_GT(weights[0].y, 0.0f);
}

// A portal beside an emitter: each mesh's own triangles weigh 1 in all (the emitter's power over
// the scene's power, the portal's area over the scene's portal area, which counts the instance
// scale once), and each instance counts the square of its scale. The portal at twice the size
// weighs 2 of 3; a portal area without the scale would give it 4 of 5.
TEST(EmissionCdfBuilder, APortalInstanceWeighsByItsScaleBesideAnEmitter)
{
    const MeshAttributes mesh = grid(2, 2);
    RefPtr<MeshSceneGraphNode> lamp = meshNode(mesh, 0), window = meshNode(mesh, 1);
    RefPtr<GroupSceneGraphNode> root =
        groupNode({transformNode(lamp.get(), {translation(0, 0, 0)}).get(),
                   transformNode(window.get(), {translation(0, 0, 3) * scaling(2.0f)}).get()});
    EmitterMaterialData portal;
    portal.kind = EmitterMaterialData::Portal;
    const Built built = buildTables(root.get(), {emitting(3.0f), portal});
    const EmitterData& e = built.emitters;
    EXPECT_EQ(e.emitterCount, 2);
    EXPECT_EQ(e.emitterMeshCount, 2);
    const std::vector<float> cdf = elements(e.cdf);
    ASSERT_GE(cdf.size(), 3u);
    EXPECT_EQ(cdf[0], 0.0f);
    EXPECT_FLOAT_EQ(cdf[1], 1.0f / 3.0f);
}

// Mesh triangle records carry their references rebased into the scene's primitive array.
TEST(EmissionCdfBuilder, TriangleRecordsAreRebasedByTheMeshPrimitiveOffset)
{
    const MeshAttributes first = grid(1, 1);
    const MeshAttributes second({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.7f}},
                                {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, {0, 1, 0, 1});
    RefPtr<MeshSceneGraphNode> a = meshNode(first), b = meshNode(second, 1);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(a.get(), {translation(0, 0, 0)}).get(),
                                                  transformNode(b.get(), {translation(3, 0, 0)}).get()});
    Built built = buildTables(root.get(), {emitting(1.0f), emitting(1.0f), emitting(2.0f)});
    InstanceListInfo& instances = built.scene->instances;
    const MeshInstanceEntry& entryB = instances.meshes.rbegin()->second;
    const uint64_t realOffset = entryB.primitiveDataOffset;
    ASSERT_GT(realOffset, 0u);
    const std::vector<uint32_t> own = entryB.mesh->triangleReferences.allWords();
    const std::vector<Float2> records = elements(built.emitters.emitters);
    // Two instances, then the first mesh's two triangles, then the tent's four.
    ASSERT_EQ(records.size(), 2u + 5u * 6u + elements(built.emitters.cdf).size());
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(triangleReference(records, 2 + 5 * (2 + t)), own[t] + 8 * uint32_t(realOffset)) << t;

    // The offset counts in float4s: 100 of them move every reference by 800.
    const_cast<MeshInstanceEntry&>(entryB).primitiveDataOffset = 100;
    EmissionCdfBuilder builder;
    builder.build(instances, {emitting(1.0f), emitting(1.0f), emitting(2.0f)}, 6, nullptr);
    EmitterData moved;
    builder.copyTo(moved);
    const std::vector<Float2> movedRecords = elements(moved.emitters);
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(triangleReference(movedRecords, 2 + 5 * (2 + t)), own[t] + 800u) << t;
}

// A mesh that emits nothing adds no instance and no distribution, but its slots get weights. A
// mesh whose emitting triangles weigh 0 in total (sampling rates 1 and -1 cancel) counts in
// both counts and has a distribution, but its instance gets no record.
TEST(EmissionCdfBuilder, NonEmittingAndZeroWeightMeshes)
{
    const MeshAttributes lamp = grid(1, 1), wall = grid(2, 1);
    MeshAttributes cancelling({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, {0, 1});
    RefPtr<GroupSceneGraphNode> root =
        groupNode({transformNode(meshNode(lamp, 0).get(), {translation(0, 0, 1)}).get(),
                   transformNode(meshNode(wall, 1).get(), {translation(0, 0, 2)}).get(),
                   transformNode(meshNode(cancelling, 2).get(), {translation(0, 0, 3)}).get()});
    EmitterMaterialData dark;
    const std::vector<EmitterMaterialData> table = {emitting(2.0f), dark, emitting(1.0f, 1.0f), emitting(1.0f, -1.0f)};
    const Built built = buildTables(root.get(), table);
    const EmitterData& e = built.emitters;
    EXPECT_EQ(e.emitterCount, 2);
    EXPECT_EQ(e.emitterMeshCount, 2);
    const std::vector<float> cdf = elements(e.cdf);
    ASSERT_GE(cdf.size(), 5u);
    EXPECT_EQ(cdf[0], 0.0f);
    EXPECT_EQ(cdf[1], 1.0f);
    // lamp: 2 triangles, cancelling: 2 triangles.
    EXPECT_EQ(word(cdf[2]), 5u);
    EXPECT_EQ(word(cdf[3]), 7u);
    EXPECT_EQ(word(cdf[4]), 9u);
    const std::vector<Float2> records = elements(e.emitters);
    EXPECT_EQ(word(records[0].y), 2u);
    EXPECT_EQ(word(records[1].x), 0u);
    EXPECT_EQ(word(records[1].y), 0u);
    const std::vector<Float2> weights = elements(e.materialWeights);
    ASSERT_EQ(weights.size(), 4u);
    const auto expectedWall = TriangleMesh::emissionWeights(dark, 2.0f, 2.0f + 1.0f + 1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(weights[1].x, expectedWall.first);
    EXPECT_EQ(weights[1].y, 0.0f);
}

TEST(EmissionCdfBuilder, EmptyInstanceListGivesTheOneElementDistribution)
{
    InstanceListInfo empty;
    EmissionCdfBuilder builder;
    builder.build(empty, {emitting(1.0f), emitting(2.0f)}, 9, nullptr);
    EmitterData e;
    builder.copyTo(e);
    EXPECT_EQ(e.emitterCount, 0);
    EXPECT_EQ(e.emitterMeshCount, 0);
    EXPECT_EQ(e.changeLevel, 9u);
    const std::vector<float> cdf = elements(e.cdf);
    ASSERT_EQ(cdf.size(), 1u);
    EXPECT_EQ(word(cdf[0]), 1u);
    EXPECT_TRUE(elements(e.emitters).empty());
    const std::vector<Float2> weights = elements(e.materialWeights);
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[0].x, 0.0f);
    EXPECT_EQ(weights[1].y, 0.0f);

    builder.clear(10);
    builder.copyTo(e);
    EXPECT_EQ(e.changeLevel, 10u);
    EXPECT_TRUE(elements(e.cdf).empty());
}

TEST(EmissionCdfBuilder, SingleMeshUsesItsOwnTables)
{
    const MeshAttributes mesh = grid(2, 1);
    const Built built = buildTables(meshNode(mesh).get(), {emitting(1.0f)});
    ASSERT_TRUE(built.scene->instances.singleMesh);
    EXPECT_EQ(built.emitters.emitterCount, 4);
    EXPECT_EQ(built.emitters.emitterMeshCount, 0);
    EXPECT_EQ(elements(built.emitters.cdf).size(), 4u);
    EXPECT_EQ(elements(built.emitters.emitters).size(), 5u * 4u + 4u);
}

// Two mesh nodes over one geometry in other slots: two records with their own distributions.
TEST(EmissionCdfBuilder, SameGeometryInOtherSlotsIsAnotherEmitterMesh)
{
    const MeshAttributes mesh = grid(1, 1);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(meshNode(mesh, 0).get(), {translation(0, 0, 0)}).get(),
                                                  transformNode(meshNode(mesh, 1).get(), {translation(2, 0, 0)}).get()});
    const Built built = buildTables(root.get(), {emitting(1.0f), emitting(3.0f)});
    ASSERT_EQ(built.scene->instances.meshes.size(), 1u);
    EXPECT_EQ(built.emitters.emitterCount, 2);
    EXPECT_EQ(built.emitters.emitterMeshCount, 2);
    const std::vector<float> cdf = elements(built.emitters.cdf);
    EXPECT_FLOAT_EQ(cdf[1], 0.25f);
    EXPECT_EQ(word(elements(built.emitters.emitters)[1].y), 3u);
}

// A table shorter than a mesh's slots: the missing materials do not emit, and nothing past the
// table is read (the sanitizers watch).
TEST(EmissionCdfBuilder, ShortMaterialTableLeavesTheMissingMaterialsDark)
{
    const MeshAttributes mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, {0, 1});
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(meshNode(mesh, 0).get(), {translation(0, 0, 0)}).get(),
                                                  transformNode(meshNode(mesh, 1).get(), {translation(2, 0, 0)}).get()});
    const Built built = buildTables(root.get(), {emitting(1.0f), emitting(1.0f)});
    // Slots 0, 1 and 1, 2: the table ends before slot 2.
    EXPECT_EQ(built.emitters.emitterCount, 2);
    const std::vector<float> cdf = elements(built.emitters.cdf);
    const uint32_t start0 = word(cdf[2]), start1 = word(cdf[3]), end = word(cdf[4]);
    EXPECT_EQ(start1 - start0, 2u);
    EXPECT_EQ(end - start1, 1u);
    EXPECT_EQ(elements(built.emitters.materialWeights).size(), 2u);
}

// A cancelled build publishes nothing: the tables of the last finished build stay.
TEST(EmissionCdfBuilder, CancelledBuildLeavesThePublishedTables)
{
    const MeshAttributes mesh = grid(2, 2);
    RefPtr<MeshSceneGraphNode> node = meshNode(mesh);
    RefPtr<GroupSceneGraphNode> root = groupNode({transformNode(node.get(), {translation(0, 0, 0)}).get(),
                                                  transformNode(node.get(), {translation(3, 0, 0)}).get()});
    SceneGeometry scene(root.get(), 1, 4);
    scene.compile(1, nullptr, nullptr);
    EmissionCdfBuilder builder;
    builder.build(scene.instances, {emitting(1.0f)}, 4, nullptr);
    EmitterData before;
    builder.copyTo(before);
    CancelFlag cancel{1};
    builder.build(scene.instances, {emitting(5.0f)}, 8, &cancel);
    EmitterData after;
    builder.copyTo(after);
    EXPECT_EQ(after.changeLevel, 4u);
    EXPECT_EQ(after.emitterCount, before.emitterCount);
    EXPECT_EQ(after.emitterMeshCount, before.emitterMeshCount);
    EXPECT_EQ(after.cdf.ref, before.cdf.ref);
    EXPECT_EQ(after.emitters.ref, before.emitters.ref);
    EXPECT_EQ(after.materialWeights.ref, before.materialWeights.ref);
}

// Copies taken while builds run are always whole tables: the start table ends with the length
// of the array it came with.
TEST(EmissionCdfBuilder, CopiesDuringBuildsAreWholeTables)
{
    const MeshAttributes small = grid(1, 1), large = grid(6, 6);
    RefPtr<GroupSceneGraphNode> one = groupNode({transformNode(meshNode(small).get(), {translation(0, 0, 0)}).get(),
                                                 transformNode(meshNode(small).get(), {translation(1, 0, 0)}).get()});
    RefPtr<GroupSceneGraphNode> two = groupNode({transformNode(meshNode(large).get(), {translation(0, 0, 0)}).get(),
                                                 transformNode(meshNode(small).get(), {translation(9, 0, 0)}).get()});
    SceneGeometry a(one.get(), 1, 1), b(two.get(), 1, 2);
    a.compile(1, nullptr, nullptr);
    b.compile(1, nullptr, nullptr);
    EmissionCdfBuilder builder;
    builder.build(a.instances, {emitting(1.0f)}, 1, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            EmitterData copy;
            builder.copyTo(copy);
            const std::vector<float> cdf = elements(copy.cdf);
            const size_t end = size_t(copy.emitterCount + copy.emitterMeshCount);
            if (cdf.size() <= end || word(cdf[end]) != cdf.size())
                ++broken;
        }
    });
    for (int round = 0; round < 200; ++round)
        builder.build(round % 2 ? a.instances : b.instances, {emitting(1.0f)}, uint64_t(round), nullptr);
    stop = true;
    reader.join();
    EXPECT_EQ(broken.load(), 0);
}

// 10^6 samples drawn as the kernels draw them (an instance, then a triangle of its mesh, each
// through the alias columns after the records) land
// on each (instance, triangle) pair in proportion to its world area share of its material's
// power: scale² × triangle area / material area × power.
TEST(EmissionCdfBuilder, TwoLevelSamplingMatchesAreaWeightAndScale)
{
    const emitterTestScenes::TentsAndPlates scene({0.3f, 0.6f, 0.8f}, 3,
                                                  {translation(0, 0, 0), rotationZ(0.4f, 5, 0, 0) * scaling(2.0f)},
                                                  {scaling(0.5f), translation(0, 4, 0)});
    const std::vector<EmitterMaterialData> table = {emitting(1.0f), emitting(3.0f), emitting(2.0f)};
    const Built built = buildTables(scene.root.get(), table);
    const EmitterData& e = built.emitters;
    const std::vector<float> cdf = elements(e.cdf);
    const std::vector<Float2> records = elements(e.emitters);
    const Float4* primitives = built.geometry.primitiveData.ref->data();
    const size_t n = size_t(e.emitterCount), m = size_t(e.emitterMeshCount);
    ASSERT_EQ(n, 4u);
    ASSERT_EQ(m, 2u);
    const float scales[] = {1.0f, 2.0f, 0.5f, 1.0f};

    // Expected shares from the records themselves: area from the vertices, material from the
    // primitive the rebased reference names.
    auto triangleOf = [&](size_t record, float& area, int32_t& material) {
        Float3 v[3];
        std::memcpy(v, &records[record], sizeof v);
        area = 0.5f * geomath::length(geomath::cross(geomath::sub(v[1], v[0]), geomath::sub(v[2], v[0])));
        const uint32_t reference = word(records[record + 4].y);
        material = int32_t(primitiveRecord::triangleMaterial(primitives, reference));
    };
    std::map<std::pair<size_t, size_t>, double> expected;
    double total = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t slot = word(records[i].y);
        const uint32_t start = word(cdf[slot]), end = word(cdf[slot + 1]);
        const int32_t base = built.scene->instances.instances[i].materialBase;
        std::map<int32_t, double> materialArea;
        for (uint32_t j = start; j < end; ++j)
        {
            float area;
            int32_t material;
            triangleOf(n + 5 * (j - (n + m + 1)), area, material);
            materialArea[material] += area;
        }
        for (uint32_t j = start; j < end; ++j)
        {
            float area;
            int32_t material;
            triangleOf(n + 5 * (j - (n + m + 1)), area, material);
            const double weight = double(scales[i]) * scales[i] * area / materialArea[material]
                                  * table[size_t(base + material)].power;
            expected[{i, j}] = weight;
            total += weight;
        }
    }

    std::mt19937 random(97);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const size_t columns = records.size() - cdf.size();
    ASSERT_EQ(columns, n + 5 * (cdf.size() - (n + m + 1)));
    auto pick = [&](size_t begin, size_t end, float x) {
        return begin + emitterRecord::aliasChoice(&records[columns + begin], end - begin, x);
    };
    std::map<std::pair<size_t, size_t>, size_t> counts;
    const size_t samples = 1000000;
    for (size_t s = 0; s < samples; ++s)
    {
        const size_t instance = pick(0, n, u(random));
        const uint32_t slot = word(records[instance].y);
        ++counts[{instance, pick(word(cdf[slot]), word(cdf[slot + 1]), u(random))}];
    }
    double chiSquare = 0.0;
    for (const auto& [bin, weight] : expected)
    {
        const double want = double(samples) * weight / total;
        const double got = double(counts[bin]);
        chiSquare += (got - want) * (got - want) / want;
    }
    // 2 × 4 tent and 2 × 6 plate triangles: 19 degrees of freedom, whose 0.999 quantile is
    // 43.82 (standard chi-square table).
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(counts.size(), expected.size());
    EXPECT_LT(chiSquare, 43.82);
}

// Over a fine grid of numbers the alias columns give every entry exactly its probability, in
// whichever order the entries stand; zeros are never chosen, and a distribution of zeros leaves
// every entry its own column (the kernel reports it at probability 0 and samples nothing).
TEST(EmitterAliasTable, ColumnsChooseEachEntryAtItsProbability)
{
    const std::vector<std::vector<double>> cases = {
        {1.0},
        {0.5, 0.1, 0.0, 0.3, 0.1},
        {0.0, 0.0, 1.0},
        {0.05, 0.6, 0.05, 0.05, 0.05, 0.2},
        // Unnormalised steps, as float CDFs give them.
        {0.2500001, 0.7499998},
    };
    constexpr size_t grid = 1 << 20;
    for (const std::vector<double>& probabilities : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(probabilities));
        const std::vector<Float2> columns = emitterAliasTable::columnsFor(probabilities);
        ASSERT_EQ(columns.size(), probabilities.size());
        double total = 0.0;
        for (double p : probabilities)
            total += p;
        std::vector<size_t> met(probabilities.size(), 0);
        for (size_t k = 0; k < grid; ++k)
        {
            const size_t chosen = emitterRecord::aliasChoice(columns.data(), columns.size(), (float(k) + 0.5f) / grid);
            ASSERT_LT(chosen, probabilities.size());
            ++met[chosen];
        }
        for (size_t i = 0; i < probabilities.size(); ++i)
            EXPECT_NEAR(double(met[i]) / grid, probabilities[i] / total, 1e-5) << i;
    }

    const std::vector<Float2> dark = emitterAliasTable::columnsFor({0.0, 0.0, 0.0});
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(emitterRecord::aliasChoice(dark.data(), 3, (float(k) + 0.5f) / 3.0f), k);
}
