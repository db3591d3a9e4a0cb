// The graph editor's Delete of a selection, with the editor and the outliner showing the scene and
// undo recording, as the application's delete keys run it: 2,450 of 2,500, 4,950 of 5,000 and
// 9,900 of 10,000 boxes selected, each box reading the one before it, so wires run between
// selected boxes and from the kept ones to the selected ones. What is timed is the delete alone
// (the scene is built and selected again, untimed, before each one). A delete that costs the
// same per box at every size is linear: the lines after the table give the cost per box at each
// size (the median of every delete timed) and its ratio to the smallest size's; the last line
// gives the largest's ratio (goal: at most 1.2, and under 0.5 s at 9,900).
#include <benchmark/benchmark.h>

#include <algorithm>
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

// Milliseconds of every delete timed, by selected count, for the lines after the table.
std::map<size_t, std::vector<double>>& figures()
{
    static std::map<size_t, std::vector<double>> byCount;
    return byCount;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

void BM_DeleteSelection(benchmark::State& state)
{
    Editor& e = editor();
    size_t selected = 0;
    double undoMs = 0.0;
    std::vector<double> times;
    for (auto _ : state)
    {
        state.PauseTiming();
        selected = e.fill(int(state.range(0)), int(state.range(1)));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ApplicationActions::deleteSelectedItems();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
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
    std::vector<double>& all = figures()[selected];
    all.insert(all.end(), times.begin(), times.end());
}
BENCHMARK(BM_DeleteSelection)->Args({2500, 50})->Args({5000, 50})->Args({10000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace graphEditorDeleteBench

int main(int argc, char** argv)
{
    using namespace graphEditorDeleteBench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::map<size_t, std::vector<double>>& ms = figures();
    if (ms.size() >= 2)
    {
        const double smallest = median(ms.begin()->second) / double(ms.begin()->first);
        double ratio = 0.0;
        for (const auto& [count, times] : ms)
        {
            const double perBox = median(times) / double(count);
            ratio = perBox / smallest;
            std::printf("delete of %zu selected boxes: %.1f ms, median of %zu (%.2f us per box, %.2f of the smallest's)\n", count,
                        median(times), times.size(), 1000.0 * perBox, ratio);
        }
        std::printf("per-box cost %zu against %zu: %.2f (goal <= 1.2)\n", ms.rbegin()->first, ms.begin()->first, ratio);
    }
    return 0;
}
