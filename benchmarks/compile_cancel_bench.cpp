// How long a cancelled scene compile takes to return: a height-field mesh of the given number of
// triangles (computed normals, records, hierarchy), alone and as two instances (which adds the
// top level and the combined arrays), is compiled as a scene once in full, then compiled again
// and again with the cancel requested at a random point of that full time. For
// each run the time from the request to the compile's return is taken; the median and the worst
// (goal: 50 ms), the point of the worst and the runs that had finished before their request are
// reported with the one-minute load average. Every cancelled run must leave the shared mesh
// entry empty, and a compile after the runs must give the uncancelled compile's triangles.
//
//   compile_cancel_bench [triangles] [runs]   (defaults: 1000000 40)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BuildMeasures.h"
#include "TerrainMesh.h"
#include "geometry/scene/SceneGeometry.h"

namespace compileCancelBench
{
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Run
{
    double requestMs = 0.0;
    double latencyMs = 0.0;
    bool finishedFirst = false;
};

// The compile on its own thread, cancelled 'delay' after its start.
Run cancelledRun(SceneGraphNode& root, MeshSceneGraphNode& node, Clock::duration delay)
{
    SceneGeometry scene(&root, 1, 1);
    CancelFlag cancel{0};
    std::atomic<bool> returned{false};
    Clock::time_point end;
    const Clock::time_point start = Clock::now();
    std::thread compiler([&] {
        scene.compile(1, &cancel, nullptr);
        end = Clock::now();
        returned = true;
    });
    std::this_thread::sleep_until(start + delay);
    Run run;
    run.finishedFirst = returned.load();
    const Clock::time_point request = Clock::now();
    cancel = 1;
    compiler.join();
    run.requestMs = millisecondsBetween(start, request);
    run.latencyMs = millisecondsBetween(request, end);
    if (!run.finishedFirst && scene.done)
        std::printf("a cancelled compile reported itself done (request at %.1f ms)\n", run.requestMs);
    // A finished compile's mesh stays in the shared entry; the next run compiles from the start.
    node.key.value()->mesh.reset();
    return run;
}

uint32_t compiledTriangles(SceneGraphNode& root, MeshSceneGraphNode& node)
{
    SceneGeometry scene(&root, 1, 1);
    scene.compile(1, nullptr, nullptr);
    GeometryData data;
    scene.toGeometryData(data);
    node.key.value()->mesh.reset();
    return data.triangleCount;
}

void bench(SceneGraphNode& root, MeshSceneGraphNode& node, size_t instances, int runs)
{
    const Clock::time_point start = Clock::now();
    const uint32_t expected = compiledTriangles(root, node);
    const double fullMs = millisecondsBetween(start, Clock::now());

    std::mt19937 random(17);
    std::uniform_real_distribution<double> point(0.0, fullMs);
    std::vector<Run> cancelled;
    int finished = 0;
    for (int i = 0; i < runs; ++i)
    {
        const Run run = cancelledRun(root, node, std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double, std::milli>(point(random))));
        if (run.finishedFirst)
            ++finished;
        else
            cancelled.push_back(run);
    }
    const uint32_t after = compiledTriangles(root, node);
    std::sort(cancelled.begin(), cancelled.end(), [](const Run& a, const Run& b) { return a.latencyMs < b.latencyMs; });
    const double median = cancelled.empty() ? 0.0 : cancelled[cancelled.size() / 2].latencyMs;
    const Run worst = cancelled.empty() ? Run() : cancelled.back();
    std::printf("| %zu | %u | %.2f | %.0f | %zu | %d | %.2f | %.2f | %.0f | %s |\n", instances, expected, loadAverage(),
                fullMs, cancelled.size(), finished, median, worst.latencyMs, worst.requestMs,
                after == expected ? "yes" : "NO");
    std::fflush(stdout);
}
} // namespace compileCancelBench

int main(int argc, char** argv)
{
    const size_t triangles = argc > 1 ? size_t(std::stoul(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
    const sceneTest::MeshAttributes mesh = terrainMesh(triangles);
    RefPtr<MeshSceneGraphNode> node = sceneTest::meshNode(mesh);
    RefPtr<GroupSceneGraphNode> pair = sceneTest::groupNode(
        {sceneTest::transformNode(node.get(), {sceneTest::translation(-60, 0, 0)}).get(),
         sceneTest::transformNode(node.get(), {sceneTest::translation(60, 0, 0)}).get()});
    std::printf("| instances | triangles | load | full compile ms | cancelled runs | finished first | median ms | "
                "worst ms | worst requested at ms | same triangles after |\n|---|---|---|---|---|---|---|---|---|---|\n");
    compileCancelBench::bench(*node, *node, 1, runs);
    compileCancelBench::bench(*pair, *node, 2, runs);
    return 0;
}
