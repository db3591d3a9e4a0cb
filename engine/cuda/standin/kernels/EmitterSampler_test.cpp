// The kernels' emitter choice over the emission builder's tables: on a grid of numbers every
// (instance, triangle) pair is met as often as the probability the sampler reports for it, and
// that probability is the one the CDF gives the pair, with the alias columns and without them.
#include "cuda/standin/kernels/EmitterSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "contract/EmitterRecords.h"
#include "contract/GeoMath.h"
#include "contract/InstanceTransform.h"
#include "cuda/CudaTestSupport.h"
#include "cuda/standin/kernels/KernelTestSupport.h"
#include "geometry/emission/EmissionCdfBuilder.h"
#include "geometry/emission/EmitterTestScenes.h"
#include "shaders/EmitterMaterialData.h"

namespace emitterSamplerTest {

using namespace sceneTest;
using namespace geomath;

struct Numbers
{
    float u[4];
};

// Every sample of the launch in its one block: arguments the numbers, the points, their count
// and the table's two counts.
void samplePoints(cudaStandIn::BlockContext& block, void* const* arguments)
{
    const auto count = cudaStandIn::argument<std::uint32_t>(arguments, 2);
    const Numbers* in = block.deviceArray<Numbers>(cudaStandIn::argument<CUdeviceptr>(arguments, 0), count);
    cudaStandIn::EmitterPoint* out =
        block.deviceArray<cudaStandIn::EmitterPoint>(cudaStandIn::argument<CUdeviceptr>(arguments, 1), count);
    if (in == nullptr || out == nullptr)
        return;
    const cudaStandIn::DeviceScene scene(cudaStandIn::SceneTextures::of(block));
    const cudaStandIn::EmitterSampler sampler(block, scene, cudaStandIn::argument<std::int32_t>(arguments, 3),
                                              cudaStandIn::argument<std::int32_t>(arguments, 4));
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = sampler.sample(in[i].u[0], in[i].u[1], in[i].u[2], in[i].u[3], 0.0f);
}

constexpr const char* sampleEntry = "do_trace_paths";

EmitterMaterialData emitting(float power)
{
    EmitterMaterialData material;
    material.kind = EmitterMaterialData::Emitting;
    material.power = power;
    material.samplingRate = 1.0f;
    return material;
}

std::uint32_t word(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The point the numbers (u3, u4) = (0.36, 0.5) give on a triangle: 0.3 a + 0.4 b + 0.3 c.
Float3 markOf(const Float3 v[3])
{
    return add(add(scale(v[0], 0.3f), scale(v[1], 0.4f)), scale(v[2], 0.3f));
}

struct Pair
{
    Float3 mark;
    float worldArea;
    double probability; // the CDF's steps: instance times triangle
};

} // namespace emitterSamplerTest

using namespace emitterSamplerTest;

class EmitterSamplerTest : public cudaTest::DriverTest
{
};

// A tent of four unequal triangles in two materials of power 1 and 3, placed twice (the second
// turned and at twice the size: 4 times the weight), beside a plate of two triangles of power 2.
TEST_F(EmitterSamplerTest, EachPairIsMetAsOftenAsTheProbabilityReportedForIt)
{
    const emitterTestScenes::TentsAndPlates scene({0.2f, 0.7f, 0.8f}, 1,
                                                  {translation(0, 0, 0), rotationZ(0.4f, 5, 0, 0) * scaling(2.0f)},
                                                  {translation(0, 4, 0)});
    const kernelTest::CompiledScene compiled(scene.root.get(), 3);
    ASSERT_TRUE(compiled.scene->done);
    EmissionCdfBuilder builder;
    builder.build(compiled.scene->instances, {emitting(1.0f), emitting(3.0f), emitting(2.0f)}, 3, nullptr);
    EmitterData tables;
    builder.copyTo(tables);
    const std::vector<float> cdf(tables.cdf.ref->begin(), tables.cdf.ref->end());
    const std::vector<Float2> records(tables.emitters.ref->begin(), tables.emitters.ref->end());
    const std::size_t n = std::size_t(tables.emitterCount), m = std::size_t(tables.emitterMeshCount);
    ASSERT_EQ(n, 3u);
    ASSERT_EQ(m, 2u);
    const std::size_t first = n + m + 1, triangles = cdf.size() - first;
    ASSERT_EQ(records.size(), n + emitterRecord::triangleElements * triangles + cdf.size()) << "alias columns follow";

    // What each pair should get, from the CDF and the records placed by their instances.
    auto step = [&](std::size_t element, std::size_t last) {
        return double((element + 1 < last ? cdf[element + 1] : 1.0f) - cdf[element]);
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::uint32_t slot = word(records[i].y);
        const std::uint32_t start = word(cdf[slot]), end = word(cdf[slot + 1]);
        const instanceTransform::Matrix placing =
            instanceTransform::matrixAtTime(compiled.scene->instances.instances[i].transforms.toVector(), 0.0f);
        for (std::uint32_t j = start; j < end; ++j)
        {
            emitterRecord::Triangle triangle;
            std::memcpy(&triangle, &records[n + emitterRecord::triangleElements * (j - first)], sizeof triangle);
            Float3 v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = instanceTransform::transformPoint(placing, triangle.vertices[k]);
            const float area = 0.5f * length(cross(sub(v[1], v[0]), sub(v[2], v[0])));
            pairs.push_back({markOf(v), area, step(i, n) * step(j, end)});
        }
    }
    ASSERT_EQ(pairs.size(), 2u * 4u + 2u);

    const kernelTest::BorrowedEntry kernel({sampleEntry, {8, 8, 4, 4, 4}, {1, 1, 1}, 0, samplePoints});
    ASSERT_TRUE(kernel.registered);
    // A grid of the two choosing numbers: each level's share is exact to a step of the grid.
    constexpr std::uint32_t side = 1024;
    std::vector<Numbers> numbers;
    for (std::uint32_t a = 0; a < side; ++a)
        for (std::uint32_t b = 0; b < side; ++b)
            numbers.push_back({{(float(a) + 0.5f) / side, (float(b) + 0.5f) / side, 0.36f, 0.5f}});

    const struct
    {
        const char* what;
        std::size_t recordCount;
    } tablesOf[] = {{"with the alias columns", records.size()},
                    {"searched, without them", records.size() - cdf.size()}};
    for (const auto& c : tablesOf)
    {
        SCOPED_TRACE(c.what);
        kernelTest::KernelHarness harness;
        ASSERT_TRUE(harness.isReady());
        ASSERT_TRUE(harness.bindGeometry(compiled.data));
        ASSERT_TRUE(harness.bindData(dataTexture::name(dataTexture::emissionCdf), cdf.data(),
                                     cdf.size() * sizeof(float)));
        ASSERT_TRUE(harness.bindData(dataTexture::name(dataTexture::emitterVertices), records.data(),
                                     c.recordCount * sizeof(Float2)));
        const DeviceMemory in = harness.upload(numbers),
                           out = harness.upload(nullptr, numbers.size() * sizeof(cudaStandIn::EmitterPoint));
        CUdeviceptr inAddress = in.ptr, outAddress = out.ptr;
        std::uint32_t count = std::uint32_t(numbers.size());
        std::int32_t instances = std::int32_t(n), meshes = std::int32_t(m);
        ASSERT_TRUE(harness.launch(sampleEntry, 1, 1, 1, 1, 0, {&inAddress, &outAddress, &count, &instances, &meshes}));
        const std::vector<cudaStandIn::EmitterPoint> points =
            harness.download<cudaStandIn::EmitterPoint>(out, numbers.size());
        ASSERT_EQ(points.size(), numbers.size());

        std::vector<std::size_t> met(pairs.size(), 0);
        for (const cudaStandIn::EmitterPoint& point : points)
        {
            ASSERT_TRUE(point.valid());
            std::size_t found = pairs.size();
            for (std::size_t p = 0; p < pairs.size(); ++p)
                if (length(sub(point.position, pairs[p].mark)) < 1e-4f)
                    found = p;
            ASSERT_LT(found, pairs.size());
            ++met[found];
            // The density over the world's area is the CDF's probability over the triangle's area.
            ASSERT_NEAR(double(point.pdfArea) * pairs[found].worldArea, pairs[found].probability,
                        1e-5 * pairs[found].probability);
        }
        for (std::size_t p = 0; p < pairs.size(); ++p)
        {
            ASSERT_GT(pairs[p].probability, 0.01) << p;
            EXPECT_NEAR(double(met[p]) / double(numbers.size()), pairs[p].probability, 4.0 / side) << p;
        }
    }
}
