// The whole subdivider (attribute reading, topology checks, seams, the back end and the write-back
// into the container) against OpenSubdiv's bare uniform refinement with primvar interpolation of
// the same 10^5-quad grid with UVs, levels 1 to 3, on one thread. The checks and the write-back
// should cost less than the refinement itself (within 2x of the bare run). Peak resident memory
// is reported after each run; it only grows, so the bare runs go first.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "geometry/Subdivider.h"
#include "nodes/AttributeContainer.h"
#include "nodes/EngineVersion.h"
#include "nodetypes/GeometryImportPreferences.h"

namespace subdivisionBench
{
using Vec3f = Zizuza::Vec3<float>;
constexpr int kColumns = 400;
constexpr int kRows = 250;

struct Grid
{
    std::vector<Vec3f> positions, uvs;
    std::vector<int> sizes, indices;
};

// A gently waved sheet; UVs follow the vertices one to one.
const Grid& grid()
{
    static const Grid g = [] {
        Grid grid;
        for (int y = 0; y <= kRows; ++y)
            for (int x = 0; x <= kColumns; ++x)
            {
                grid.positions.push_back({float(x), float(y), 0.1f * float((x * 7 + y * 3) % 5)});
                grid.uvs.push_back({float(x) / kColumns, float(y) / kRows, 0.0f});
            }
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
            {
                const int v = y * (kColumns + 1) + x;
                grid.sizes.push_back(4);
                grid.indices.insert(grid.indices.end(), {v, v + 1, v + kColumns + 2, v + kColumns + 1});
            }
        return grid;
    }();
    return g;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const AttributeInfoSet& meshInfos()
{
    static const std::vector<AttributeInfo> infos =
        joinAttributeInfos({&meshAttributeInfos(), &geometryImportAttributeInfos()});
    static const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
    return set;
}

void subdivider(benchmark::State& state)
{
    const Grid& g = grid();
    AttributeContainer source(meshInfos().layoutForVersion(currentEngineVersion));
    source.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(g.positions.data(), g.positions.size()));
    source.valueById(A_UVWS).setFloat3Array(ConstRefArray<Vec3f>::copyOf(g.uvs.data(), g.uvs.size()));
    source.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(g.sizes.data(), g.sizes.size()));
    source.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(g.indices.data(), g.indices.size()));
    source.valueById(A_POLY_UVW_INDICES).setIntArray(ConstRefArray<int>::copyOf(g.indices.data(), g.indices.size()));
    source.valueById(A_SUBD_LEVEL).setInt(int(state.range(0)));
    size_t faces = 0;
    for (auto _ : state)
    {
        // The copy shares the arrays, as the mesh compile's copy does.
        AttributeContainer mesh(source);
        Subdivider().subdivide(mesh);
        faces = mesh.valueById(A_VERTICES_PER_POLY).getIntArray()->size();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = double(faces);
    state.counters["peak_MB"] = peakResidentMegabytes();
}

struct Point
{
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const Point& s, float w)
    {
        p[0] += w * s.p[0];
        p[1] += w * s.p[1];
        p[2] += w * s.p[2];
    }
};

struct Uv
{
    float p[2];
    void Clear(void* = nullptr) { p[0] = p[1] = 0.0f; }
    void AddWithWeight(const Uv& s, float w)
    {
        p[0] += w * s.p[0];
        p[1] += w * s.p[1];
    }
};

void bareOpenSubdiv(benchmark::State& state)
{
    namespace Far = OpenSubdiv::Far;
    namespace Sdc = OpenSubdiv::Sdc;
    const Grid& g = grid();
    const int level = int(state.range(0));
    size_t faces = 0;
    for (auto _ : state)
    {
        Far::TopologyDescriptor descriptor;
        descriptor.numVertices = int(g.positions.size());
        descriptor.numFaces = int(g.sizes.size());
        descriptor.numVertsPerFace = g.sizes.data();
        descriptor.vertIndicesPerFace = g.indices.data();
        Far::TopologyDescriptor::FVarChannel channel;
        channel.numValues = int(g.uvs.size());
        channel.valueIndices = g.indices.data();
        descriptor.numFVarChannels = 1;
        descriptor.fvarChannels = &channel;
        Sdc::Options options;
        options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
        options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_CORNERS_PLUS1);
        using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        std::unique_ptr<Far::TopologyRefiner> refiner(
            Factory::Create(descriptor, Factory::Options(Sdc::SCHEME_CATMARK, options)));
        refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));
        std::vector<Point> points(size_t(refiner->GetNumVerticesTotal()));
        for (size_t i = 0; i < g.positions.size(); ++i)
            points[i] = Point{{g.positions[i].x, g.positions[i].y, g.positions[i].z}};
        std::vector<Uv> uvs(size_t(refiner->GetNumFVarValuesTotal(0)));
        for (size_t i = 0; i < g.uvs.size(); ++i)
            uvs[i] = Uv{{g.uvs[i].x, g.uvs[i].y}};
        Far::PrimvarRefiner primvars(*refiner);
        Point* src = points.data();
        Uv* uvSrc = uvs.data();
        for (int l = 1; l <= level; ++l)
        {
            Point* dst = src + refiner->GetLevel(l - 1).GetNumVertices();
            Uv* uvDst = uvSrc + refiner->GetLevel(l - 1).GetNumFVarValues(0);
            primvars.Interpolate(l, src, dst);
            primvars.InterpolateFaceVarying(l, uvSrc, uvDst, 0);
            src = dst;
            uvSrc = uvDst;
        }
        faces = size_t(refiner->GetLevel(level).GetNumFaces());
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(uvs.data());
    }
    state.counters["faces"] = double(faces);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
} // namespace subdivisionBench

BENCHMARK(subdivisionBench::bareOpenSubdiv)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(subdivisionBench::subdivider)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
