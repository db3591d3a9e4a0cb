// The graph editor's Delete of a selection, with the editor and the outliner showing the scene and
// undo recording, as the application's delete keys run it: 2,450 of 2,500 and 9,900 of 10,000
// boxes selected, each box reading the one before it, so wires run between selected boxes and
// from the kept ones to the selected ones. What is timed is the delete alone (the scene is built
// and selected again, untimed, before each one). A delete that costs the same per box at both
// sizes is linear: the last line gives the per-box cost at 9,900 over the one at 2,450 (the goal
// is 1, and under 0.5 s at 9,900).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ApplicationActions.h"
#include "app/ZizuzaApp.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/OutlinerComponent.h"

namespace graphEditorDeleteBench
{
constexpr int columns = 100;

struct Editor
{
    std::unique_ptr<NodeGraphEditorPanel> panel;
    std::unique_ptr<OutlinerComponent> outliner;

    Editor()
    {
        std::string errorText;
        if (!zizuzaApp().start("graph editor delete bench", errorText))
            std::abort();
        UndoManager::reset();
        panel = std::make_unique<NodeGraphEditorPanel>(&scene());
        panel->setSize(1920, 1080);
        panel->setView(0.1f, {50.0f, 50.0f});
        outliner = std::make_unique<OutlinerComponent>();
        outliner->setSize(300, 1000);
    }

    ~Editor()
    {
        outliner.reset();
        panel.reset();
        zizuzaApp().stop();
    }

    static NodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }

    // A chain of boxes whose first `kept` stay unselected; returns the selected count.
    size_t fill(int boxes, int kept)
    {
        NodeGraph& graph = scene();
        std::vector<NodeItem*> selected;
        Node* previous = nullptr;
        for (int i = 0; i < boxes; ++i)
        {
            Node* node = graph.createNode(NT_TEX_MIX, 0, "box " + std::to_string(i), false, true,
                                          {float(i % columns) * 200.0f, float(i / columns) * 100.0f});
            if (previous != nullptr)
                node->pin(P_TEXTURE1).connectTo(previous, 0);
            if (i >= kept)
                selected.push_back(node);
            previous = node;
        }
        ChangeManager::instance()->setSelection(selected, {}, false, true);
        return selected.size();
    }

    void empty()
    {
        ChangeManager::instance()->clearSelection();
        scene().clear(false);
        UndoManager::reset();
    }
};

Editor& editor()
{
    static Editor shared;
    return shared;
}

// Milliseconds per delete, by selected count, for the last line.
std::map<size_t, double>& figures()
{
    static std::map<size_t, double> byCount;
    return byCount;
}

void BM_DeleteSelection(benchmark::State& state)
{
    Editor& e = editor();
    size_t selected = 0;
    double totalMs = 0.0;
    double undoMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        selected = e.fill(int(state.range(0)), int(state.range(1)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ApplicationActions::deleteSelectedItems();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (Editor::scene().ownedItems().size() != size_t(state.range(1)) || !UndoManager::canUndo())
            state.SkipWithError("the delete left the selection or no undo step");
        // The undo that brings the boxes back, shown beside the delete (untimed).
        const auto undoStart = std::chrono::steady_clock::now();
        UndoManager::undo();
        ChangeManager::update();
        undoMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - undoStart).count();
        if (Editor::scene().ownedItems().size() != size_t(state.range(0)))
        {
            state.SkipWithError("the undo did not bring every box back");
            break;
        }
        e.empty();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(selected);
    state.counters["undo_ms"] = undoMs / double(state.iterations());
    figures()[selected] = totalMs / double(state.iterations());
}
BENCHMARK(BM_DeleteSelection)->Args({2500, 50})->Args({10000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace graphEditorDeleteBench

int main(int argc, char** argv)
{
    using namespace graphEditorDeleteBench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::map<size_t, double>& ms = figures();
    if (ms.size() >= 2)
    {
        const auto small = ms.begin();
        const auto large = ms.rbegin();
        for (const auto& [count, time] : ms)
            std::printf("delete of %zu selected boxes: %.1f ms (%.2f us per box)\n", count, time,
                        1000.0 * time / double(count));
        std::printf("per-box cost %zu against %zu: %.2f\n", large->first, small->first,
                    (large->second / double(large->first)) / (small->second / double(small->first)));
    }
    return 0;
}
