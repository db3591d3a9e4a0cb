// Saving and loading a scene of 100,000 nodes as RVS text and as a DRUX package, beside the bare
// XML parse of the same text by xmllint (a separate process, so its figure includes its start)
// and by tinyxml2 in-process. The goal: loading within twice the bare tinyxml2 parse; the last
// line gives the RVS load's time over the parse's, both from the same text in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <tinyxml2.h>

#include "BenchNodeTypes.h"
#include "nodes/AttributeContainer.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"
#include "project/Package.h"
#include "project/RvsReader.h"
#include "project/RvsWriter.h"

namespace sceneIoBench
{
// A single shared fixture supplies what the benchmarks read: the node graph, its RVS text in
// memory, and the same text on disk as a plain file and as a package. The savers serialise the
// graph again, while the loaders and parsers start from the stored text or files, so all of them
// handle the same scene. Each benchmark fetches the fixture before its loop, which keeps the
// building of it out of the measured time. Two of them also run through timed(), which leaves
// their means in a map that main reads once the run is over.
constexpr NodeType benchType = NodeType(testNodeTypeIds::SCENE_IO_BENCH);
constexpr int nodeCount = 100000;

using benchNodes::BenchNode;

// info receives raw pointers into attributes and pins. Members are initialised in the order of
// declaration, so both vectors must stay above it.
struct BenchType
{
    std::vector<AttributeInfo> attributes{AttributeInfo::makeFloat(A_VALUE, "", 0.5f),
                                          AttributeInfo::makeFloat3(A_COLOR, "", {0.1f, 0.2f, 0.3f}),
                                          AttributeInfo::makeString(A_BACKGROUND_IMAGE_PATH, "", "")};
    std::vector<NodePinInfo> pins{NodePinInfo(P_INPUT, PT_FLOAT, "Input", "", NT_UNKNOWN)};
    std::unique_ptr<NodeInfo> info =
        std::make_unique<NodeInfo>(benchType, PT_FLOAT, "", "Bench", 0, 0, &BenchNode::create, pins.data(),
                                   uint32_t(pins.size()), attributes.data(), uint32_t(attributes.size()));
};

// Nodes in a chain, each reading the one before, with values that need all their digits.
std::unique_ptr<RootNodeGraph> benchScene()
{
    // Finished before the fixture that holds the graph, so at exit it is destroyed after that
    // graph.
    static const BenchType type;
    auto scene = std::make_unique<RootNodeGraph>();
    Node* previous = nullptr;
    for (int i = 0; i < nodeCount; ++i)
    {
        Node* node = scene->createNode(benchType, 0, "node " + std::to_string(i), false, false, {float(i) * 0.1f, 1});
        node->attributes().valueById(A_VALUE).setFloat(float(i) / 7.0f);
        // The + 1 keeps node 0 from dividing by zero. Node 1 gets the value 1/7 = 0.142857... and
        // the colour (0.5, 0.5, 1).
        node->attributes().valueById(A_COLOR).setFloat3({1.0f / float(i + 1), 0.5f, float(i)});
        // The ampersand has to be escaped in XML, so saving and parsing both pay for entity
        // handling on every node.
        node->attributes().valueById(A_BACKGROUND_IMAGE_PATH).setString("text & more");
        // Node 0 has nothing before it and keeps its input open, so 100,000 nodes make 99,999
        // connections.
        if (previous != nullptr)
            node->pin(P_INPUT).connectTo(previous, 0);
        previous = node;
    }
    return scene;
}

struct Fixture
{
    std::string folder;
    std::string text;
    std::unique_ptr<RootNodeGraph> scene;

    Fixture()
    {
        ChangeManager::createInstance();
        // Each % becomes a random hexadecimal digit, which keeps runs at the same time out of each
        // other's folder.
        folder = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("scene-io-%%%%%%")).string();
        boost::filesystem::create_directories(folder);
        scene = benchScene();
        std::ostringstream out;
        // The writer does its work in the constructor; the text is complete on the next line.
        RvsWriter writer(*scene, out, FileName(), false, nullptr, nullptr);
        text = out.str();
        // The temporary stream closes at the end of this statement, so the file is flushed before
        // anything reads it. Binary mode keeps its bytes equal to the text in memory.
        std::ofstream(rvsPath(), std::ios::binary) << text;
        writePackage(drux(), text);
    }
    ~Fixture() { boost::filesystem::remove_all(folder); }

    std::string rvsPath() const { return folder + "/scene.rvs"; }
    FileName drux() const { return FileName(folder + "/scene.drux"); }

    // True only if opening, writing and closing all succeed; the first failure ends the chain, so
    // a failed write never reaches close().
    static bool writePackage(const FileName& path, const std::string& sceneText)
    {
        RefPtr<Package> package = Package::open(path, Package::WRITE, false);
        return package && package->writeFile(FileName(Package::projectEntry), sceneText.data(), sceneText.size()) &&
               package->close();
    }
};

// Built on the first call rather than at program start, so a run that stops at a bad argument does
// not create the nodes or the folder.
Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// Milliseconds per iteration by benchmark, for the last line.
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> byName;
    return byName;
}

// Times each iteration's body with the steady clock and keeps the mean.
template <typename Body>
void timed(benchmark::State& state, const char* name, Body body)
{
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call a benchmark several times while it settles the iteration count. Each
    // call overwrites the entry, so the last one stays: 900 ms over 3 iterations is kept as 300.
    figures()[name] = totalMs / double(state.iterations());
}


// Overwrites the file that xmllintParse reads, so it has to write the fixture's unchanged graph.
void saveRvs(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
    {
        std::ostringstream out;
        RvsWriter writer(*f.scene, out, FileName(), false, nullptr, nullptr);
        std::ofstream(f.rvsPath(), std::ios::binary) << out.str();
    }
    state.counters["bytes"] = double(f.text.size());
}

// The graph is local to the body and is destroyed before the clock is read again, so the figure
// includes freeing the nodes, just as the tinyxml2 figure includes freeing its document.
void loadRvs(benchmark::State& state)
{
    Fixture& f = fixture();
    timed(state, "loadRvs", [&] {
        RootNodeGraph target;
        uint32_t version = 0;
        RvsReader reader(f.text.data(), f.text.size(), FileName(), target, version, nullptr);
        // The count catches a load that reports success but has lost nodes.
        if (!reader.succeeded() || target.ownedItems().size() != size_t(nodeCount))
            state.SkipWithError("load failed");
    });
}

// Saves under its own name, leaving the package that loadDrux opens as the fixture wrote it.
void saveDrux(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
    {
        std::ostringstream out;
        RvsWriter writer(*f.scene, out, FileName(), false, nullptr, nullptr);
        if (!Fixture::writePackage(FileName(f.folder + "/saved.drux"), out.str()))
            state.SkipWithError("save failed");
    }
}

void loadDrux(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
    {
        RefPtr<Package> package = Package::open(f.drux(), Package::READ, false);
        std::string bytes;
        if (!package || !package->readProject(bytes))
            state.SkipWithError("package unreadable");
        // Declared after the package, so the graph is destroyed while the package still exists.
        RootNodeGraph target;
        uint32_t version = 0;
        RvsReader reader(bytes.data(), bytes.size(), FileName(), target, version, package.get());
        if (!reader.succeeded() || target.ownedItems().size() != size_t(nodeCount))
            state.SkipWithError("load failed");
    }
}

void xmllintParse(benchmark::State& state)
{
    Fixture& f = fixture();
    // The quotes keep a temporary path with spaces in one argument.
    const std::string command = "xmllint --noout '" + f.rvsPath() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint failed or is missing");
}

void tinyxml2Parse(benchmark::State& state)
{
    Fixture& f = fixture();
    timed(state, "tinyxml2Parse", [&] {
        // The first argument turns on entity decoding, so the escaped ampersands are resolved here
        // too.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        document.Parse(f.text.data(), f.text.size());
        benchmark::DoNotOptimize(document.FirstChildElement());
    });
}

BENCHMARK(saveRvs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadRvs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveDrux)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadDrux)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time matters most here: the parse runs in a child process, whose CPU time is not counted as
// this one's.
BENCHMARK(xmllintParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tinyxml2Parse)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace sceneIoBench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::map<std::string, double>& ms = sceneIoBench::figures();
    const auto load = ms.find("loadRvs");
    const auto parse = ms.find("tinyxml2Parse");
    // A filter on the command line can leave either benchmark out, and then no ratio is printed. A
    // load of 240 ms against a parse of 150 ms prints 1.60, within the goal of 2.
    if (load != ms.end() && parse != ms.end())
        std::printf("RVS load of %d nodes %.0f ms against the tinyxml2 parse %.0f ms: %.2f\n", sceneIoBench::nodeCount,
                    load->second, parse->second, load->second / parse->second);
    return 0;
}
