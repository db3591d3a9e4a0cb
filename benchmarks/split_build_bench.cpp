// The split hierarchy builder alone on the path tracing comparison's terrain (a height field of the
// given number of triangles over a 20 x 20 square, heights 0.4 sin(23 u) cos(17 v) + 0.4), built
// the given number of times in a row at the given thread count. Each build prints its wall and CPU
// time; the first also prints the tree's surface-area cost, its node and index counts and a hash
// of its nodes and indices, so that two builds of the library that should make the same tree can
// be told apart in one line. With no second library in the way, nothing else runs in the process:
// the figure is the builder's (and the mesh's boxes'), not the scene compile's.
//
//   split_build_bench [triangles] [builds] [threads]   (defaults: 5000000 5 1)

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BuildMeasures.h"
#include "TreeCost.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/scene/VectorSourceTestSupport.h"

namespace splitBuildBench
{
using Clock = std::chrono::steady_clock;

std::vector<std::unique_ptr<GeoPrimitive>> terrain(size_t count)
{
    const int side = std::max(1, int(std::sqrt(double(count) / 2.0)));
    auto point = [side](int x, int y) {
        const float u = float(x) / float(side), v = float(y) / float(side);
        return Float3{20.0f * u - 10.0f, 20.0f * v - 10.0f, 0.4f * std::sin(u * 23.0f) * std::cos(v * 17.0f) + 0.4f};
    };
    std::vector<std::unique_ptr<GeoPrimitive>> primitives;
    primitives.reserve(size_t(2) * size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const Float3 a = point(x, y), b = point(x + 1, y), c = point(x, y + 1), d = point(x + 1, y + 1);
            for (const SourceTriangle& triangle :
                 {primitiveTest::flatTriangle(a, b, d), primitiveTest::flatTriangle(a, d, c)})
            {
                auto primitive = std::make_unique<CompiledTriangle>(triangle);
                if (!primitive->isInvalid())
                    primitives.push_back(std::move(primitive));
            }
        }
    return primitives;
}

uint64_t hashOf(const void* data, size_t bytes, uint64_t hash)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}
} // namespace splitBuildBench

int main(int argc, char** argv)
{
    using namespace splitBuildBench;
    const size_t triangles = argc > 1 ? size_t(std::strtoull(argv[1], nullptr, 10)) : 5000000;
    const int builds = argc > 2 ? std::atoi(argv[2]) : 5;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    const auto primitives = terrain(triangles);
    std::printf("terrain of %zu triangles, %d threads, load %.2f\n", primitives.size(), threads, loadAverage());
    for (int b = 0; b < builds; ++b)
    {
        std::vector<GeoPrimitive*> list;
        list.reserve(primitives.size());
        for (const auto& primitive : primitives)
            list.push_back(primitive.get());
        Bvh::Builder tree;
        tree.threadLimit = threads;
        tree.method = Bvh::Builder::SPLIT;
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        tree.buildSplit(std::move(list), nullptr, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = cpuSeconds() - cpuStart;
        std::printf("build %d: %.3f s, CPU %.3f s", b, seconds, cpu);
        if (b == 0)
        {
            const uint64_t hash = hashOf(tree.indices.data(), tree.indices.size() * sizeof(tree.indices[0]),
                                         hashOf(tree.nodes.data(), tree.nodes.size() * sizeof(tree.nodes[0]),
                                                14695981039346656037ull));
            std::printf("; SAH %.4f, %zu nodes, %zu indices, hash %016llx", sahCost(tree), tree.nodes.size(),
                        tree.indices.size(), static_cast<unsigned long long>(hash));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
