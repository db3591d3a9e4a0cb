// The live export of a generated scene (thousands of polygon objects, hundreds of materials, a
// few area lights) as a render start runs it on a copy of the document: materials, the walk,
// the merged static mesh, the lights, camera and environment, up to the flush. Beside it, the
// same engine graph built directly through the exported interface: every node of the exported
// root graph made again by type in an empty project and connected as the export connected it.
// Both in nodes per second, in one run.
// The direct build sets no render target, so it compiles nothing; the export's render target
// compiles the scene (the merged mesh's hierarchy) on the exporting thread before it returns, as
// the render needs it. That compile is timed on its own as well (the exported project saved,
// loaded into a fresh project and given its render target), so that both sides also compare
// with the compile counted on the direct side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "core/MyPrefs.h"
#include "live/zizuzaLive.h"
#include "materials/MatManager.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace {

constexpr int kObjects = 3000;
constexpr int kMaterials = 300;
constexpr int kLights = 8;
constexpr int kRepeats = 3;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

BaseDocument* generatedScene()
{
    SceneBuilder scene;
    scene.renderSize(320, 240);
    for (int m = 0; m < kMaterials; ++m)
        scene.material("Material " + std::to_string(m));
    for (int i = 0; i < kObjects; ++i)
        scene.box("Box " + std::to_string(i), Vector64(10, 10, 10))
            .at(Vector64(Float(i % 60) * 20.0, Float(i / 60) * 20.0, 0))
            .tag(texture("Material " + std::to_string(i % kMaterials)));
    for (int l = 0; l < kLights; ++l)
        scene.light("Light " + std::to_string(l), LIGHT_TYPE_AREA).at(Vector64(Float(l) * 100.0, 500, -100));
    scene.camera("Camera").at(Vector64(600, 500, -2000)).sceneCamera("Camera");
    return scene.release();
}

// The exported project as graphs and nodes: each with the graph that owns it (-1: the root),
// and each node's pin inputs among the recorded nodes.
struct ExportedGraph
{
    Zizuza::NodeGraphType type;
    int owner;
};
struct ExportedNode
{
    Zizuza::NodeType type;
    int owner;
    std::vector<std::pair<unsigned, size_t>> inputs;
};
struct ExportedProject
{
    std::vector<ExportedGraph> graphs;
    std::vector<ExportedNode> nodes;
};

void recordItems(Zizuza::ApiNodeGraph* graph, int owner, ExportedProject& project, std::map<Zizuza::ApiNode*, size_t>& index)
{
    Zizuza::ApiItemArray items;
    graph->getOwnedItems(items);
    for (size_t i = 0; i < items.size(); ++i)
    {
        Zizuza::ApiItem* item = items.get(i);
        if (item == nullptr)
            continue;
        if (Zizuza::ApiNodeGraph* inner = item->toGraph())
        {
            project.graphs.push_back({inner->type(), owner});
            recordItems(inner, int(project.graphs.size()) - 1, project, index);
            continue;
        }
        auto* node = static_cast<Zizuza::ApiNode*>(item);
        index[node] = project.nodes.size();
        project.nodes.push_back({node->type(), owner, {}});
    }
}

ExportedProject recordProject()
{
    ExportedProject project;
    std::map<Zizuza::ApiNode*, size_t> index;
    recordItems(Zizuza::ApiProjectManager::rootNodeGraph(), -1, project, index);
    for (const auto& [node, at] : index)
        for (unsigned p = 0; p < node->pinCount(); ++p)
            if (Zizuza::ApiNode* input = node->connectedNodeIx(p); input != nullptr && index.count(input) != 0)
                project.nodes[at].inputs.emplace_back(p, index[input]);
    return project;
}

double buildDirectly(const ExportedProject& project)
{
    Zizuza::ApiProjectManager::resetProject();
    Zizuza::ApiRootNodeGraph* root = Zizuza::ApiProjectManager::rootNodeGraph();
    const Clock::time_point start = Clock::now();
    std::vector<Zizuza::ApiNodeGraph*> graphs;
    graphs.reserve(project.graphs.size());
    const auto ownerOf = [&](int owner) -> Zizuza::ApiNodeGraph* { return owner < 0 ? root : graphs[size_t(owner)]; };
    for (const ExportedGraph& g : project.graphs)
    {
        Zizuza::ApiNodeGraph* owner = ownerOf(g.owner);
        graphs.push_back(owner != nullptr ? Zizuza::ApiNodeGraph::create(g.type, *owner) : nullptr);
    }
    std::vector<Zizuza::ApiNode*> made;
    made.reserve(project.nodes.size());
    for (const ExportedNode& n : project.nodes)
    {
        Zizuza::ApiNodeGraph* owner = ownerOf(n.owner);
        made.push_back(owner != nullptr ? Zizuza::ApiNode::create(n.type, *owner, true) : nullptr);
    }
    for (size_t i = 0; i < project.nodes.size(); ++i)
        if (made[i] != nullptr)
            for (const auto& [pin, from] : project.nodes[i].inputs)
                made[i]->connectToIx(pin, made[from], true, false);
    Zizuza::ApiChangeManager::update();
    return secondsSince(start);
}

Zizuza::ApiNode* firstRenderTarget(Zizuza::ApiNodeGraph& graph)
{
    Zizuza::ApiItemArray items;
    graph.getOwnedItems(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (Zizuza::ApiItem* item = items.get(i); item != nullptr && item->isNode() && item->toNode()->type() == NT_RENDERTARGET)
            return item->toNode();
    return nullptr;
}

// The engine's compile of the exported scene alone: the saved project loaded afresh (nothing of
// it compiled yet) and made the render target; negative when the project did not load.
double compileOf(const std::string& package)
{
    if (!Zizuza::ApiProjectManager::loadProject(package.c_str()))
        return -1.0;
    Zizuza::ApiNode* target = firstRenderTarget(*Zizuza::ApiProjectManager::rootNodeGraph());
    if (target == nullptr)
        return -1.0;
    const Clock::time_point start = Clock::now();
    Zizuza::ApiRenderEngine::setRenderTargetNode(target);
    Zizuza::ApiChangeManager::update();
    const double seconds = secondsSince(start);
    Zizuza::ApiRenderEngine::setRenderTargetNode(nullptr);
    return seconds;
}

} // namespace

int main()
{
    const std::unique_ptr<HostSession> session = plugintest::benchmarkPluginSession([] { return rvlPrefs != nullptr; });
    if (session == nullptr)
        return 1;
    // Static objects, merged as the first export merges mesh group 0.
    rvlPrefs->allMovable = false;
    RVLLIVE->deviceManager.restoreDeviceStates(RVLLIVE->getStatus());
    BaseDocument* doc = generatedScene();
    std::printf("live export of %d objects, %d materials and %d area lights beside the same graph built directly (best of %d)\n", kObjects, kMaterials,
                kLights, kRepeats);
    double exportBest = 1e300, directBest = 1e300;
    size_t nodes = 0;
    ExportedProject project;
    for (int r = 0; r < kRepeats; ++r)
    {
        // Every render start exports a fresh copy of the document (the tags the export adds to
        // objects are paid each time), and the render the last repetition started is stopped,
        // so that it does not share the exporting CPU.
        Zizuza::ApiRenderEngine::stopRendering();
        BaseDocument* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS_0, nullptr));
        const Clock::time_point start = Clock::now();
        const bool done = RVLLIVE->liveExport.transferScene(doc, copy, 0, nullptr);
        exportBest = std::min(exportBest, secondsSince(start));
        RVLLIVE->liveExport.giveUpExport();
        Zizuza::ApiRenderEngine::stopRendering();
        BaseDocument::Free(copy);
        if (!done)
        {
            std::printf("the export gave up\n");
            return 1;
        }
        project = recordProject();
        nodes = project.nodes.size();
    }
    const std::string package = (std::filesystem::temp_directory_path() / "live_export_bench.drux").string();
    if (!Zizuza::ApiProjectManager::saveProject(package.c_str()))
    {
        std::printf("the exported project was not saved\n");
        return 1;
    }
    double compileBest = 1e300;
    for (int r = 0; r < kRepeats; ++r)
    {
        const double seconds = compileOf(package);
        if (seconds < 0.0)
        {
            std::printf("the saved project did not load\n");
            return 1;
        }
        compileBest = std::min(compileBest, seconds);
    }
    std::filesystem::remove(package);
    for (int r = 0; r < kRepeats; ++r)
        directBest = std::min(directBest, buildDirectly(project));
    std::printf("%zu graphs\n", project.graphs.size());
    std::printf("the scene's compile alone %.3f s; the export beside the direct build and that compile together: ratio %.2f\n", compileBest,
                exportBest / (directBest + compileBest));
    std::printf("%10s %12s %12s %16s %16s %8s\n", "nodes", "export s", "direct s", "export nodes/s", "direct nodes/s", "ratio");
    std::printf("%10zu %12.3f %12.3f %16.0f %16.0f %8.2f\n", nodes, exportBest, directBest, double(nodes) / exportBest, double(nodes) / directBest,
                exportBest / directBest);
    Zizuza::ApiRenderEngine::stopRendering();
    BaseDocument::Free(doc);
    closeZizuzaLive();
    return 0;
}
