// The whole subdivider (attribute reading, topology checks, seams, the back end and the write-back
// into the container) against OpenSubdiv's bare uniform refinement with primvar interpolation of
// the same 10^5-quad grid with UVs, levels 1 to 3, on one thread. The checks and the write-back
// should cost less than the refinement itself (within 2x of the bare run). Peak resident memory
// is reported after each run; it only grows, so the bare runs go first.
//
// Then the cancel latency of a scene compile of the grid at level 2 (subdivision, mesh compile
// and hierarchy build): the cancel is requested after the delay in milliseconds given as the
// argument, and the time from the request to the compile's return is reported (goal: 50 ms),
// with done = 1 when the compile had already finished, and the one-minute load average. The last
// line gives the worst cancel of the whole run against that goal.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "geometry/scene/MeshSceneGraphNode.h"
#include "geometry/scene/SceneGeometry.h"
#include "geometry/subdivision/Subdivider.h"
#include "geometry/subdivision/SubdivisionTestSupport.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/EngineVersion.h"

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

void bareOpenSubdiv(benchmark::State& state)
{
    const Grid& g = grid();
    const int level = int(state.range(0));
    size_t faces = 0;
    for (auto _ : state)
    {
        const openSubdivReference::Refinement refined =
            openSubdivReference::refine(g.positions, g.sizes, g.indices, g.uvs, g.indices, level);
        faces = refined.faces;
        benchmark::DoNotOptimize(refined.vertices.data());
        benchmark::DoNotOptimize(refined.uvs.data());
    }
    state.counters["faces"] = double(faces);
    state.counters["peak_MB"] = peakResidentMegabytes();
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0.0;
    file >> load;
    return load;
}

// The slowest return from a cancel over every delay of the run.
double worstCancelMs = -1.0;

void cancelledCompile(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Grid& g = grid();
    double worst = 0.0, sum = 0.0;
    int finished = 0, runs = 0;
    for (auto _ : state)
    {
        // New positions every run: a new geometry, compiled from the start.
        AttributeContainer mesh(meshInfos().layoutForVersion(currentEngineVersion));
        mesh.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(g.positions.data(), g.positions.size()));
        mesh.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(g.sizes.data(), g.sizes.size()));
        mesh.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(g.indices.data(), g.indices.size()));
        mesh.valueById(A_SUBD_LEVEL).setInt(2);
        RefPtr<MeshSceneGraphNode> node(new MeshSceneGraphNode(mesh, nullptr, nullptr, 0, 0, 0.0f, 0.0f));
        SceneGeometry scene(node.get(), 1, 1);
        CancelFlag cancel{0};
        std::atomic<bool> returned{false};
        Clock::time_point end;
        std::thread compiler([&] {
            scene.compile(1, &cancel, nullptr);
            end = Clock::now();
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const bool alreadyDone = returned.load();
        const Clock::time_point request = Clock::now();
        cancel = 1;
        compiler.join();
        ++runs;
        if (alreadyDone)
        {
            ++finished;
            continue;
        }
        const double latency = std::chrono::duration<double, std::milli>(end - request).count();
        worst = std::max(worst, latency);
        worstCancelMs = std::max(worstCancelMs, latency);
        sum += latency;
    }
    state.counters["latency_ms"] = runs > finished ? sum / double(runs - finished) : 0.0;
    state.counters["worst_ms"] = worst;
    state.counters["done"] = double(finished);
    state.counters["load"] = loadAverage();
}
} // namespace subdivisionBench

BENCHMARK(subdivisionBench::bareOpenSubdiv)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(subdivisionBench::subdivider)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(subdivisionBench::cancelledCompile)
    ->Arg(20)
    ->Arg(200)
    ->Arg(600)
    ->Arg(1200)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(9000)
    ->Arg(14000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (subdivisionBench::worstCancelMs < 0.0)
        std::printf("subdivision cancel: no cancelled compile in this run\n");
    else
        std::printf("subdivision cancel: worst %.2f ms / goal 50 ms = %.2f\n", subdivisionBench::worstCancelMs,
                    subdivisionBench::worstCancelMs / 50.0);
    return 0;
}
