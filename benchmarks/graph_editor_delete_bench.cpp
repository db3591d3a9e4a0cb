// The graph editor's Delete of a selection, with the editor and the outliner showing the scene and
// undo recording, as the application's delete keys run it: 2,450 of 2,500, 4,950 of 5,000 and
// 9,900 of 10,000 boxes selected, each box reading the one before it, so wires run between
// selected boxes and from the kept ones to the selected ones. What is timed is the delete alone
// (the scene is built and selected again, untimed, before each one). A delete that costs the
// same per box at every size is linear.
//
// The table times each size in a run of its own. The lines after it come from rounds that delete
// at every size in turn (`--rounds=N`, 9 unless told; the order rotates each round), so that a
// change in the machine's load between the sizes' runs does not show as growth: the cost per box
// at each size (the median over the rounds) and its ratio to the smallest size's; the last line
// gives the median over the rounds of each round's own ratio, the largest size's against the
// smallest's (goal: at most 1.2, and under 0.5 s at 9,900).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// One delete of the selection `fill` made, timed, with the checks that it deleted the selection
// and left an undo step; false (and `error` says why) when it did not.
bool timeDelete(double& ms, size_t kept, std::string& error)
{
    const auto start = std::chrono::steady_clock::now();
    ApplicationActions::deleteSelectedItems();
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (Editor::scene().ownedItems().size() != kept || !UndoManager::canUndo())
        error = "the delete left the selection or no undo step";
    return error.empty();
}

// The undo that brings the boxes back (untimed by the caller's clock); false when it did not.
bool undoDelete(size_t boxes, double& ms, std::string& error)
{
    const auto start = std::chrono::steady_clock::now();
    UndoManager::undo();
    ChangeManager::update();
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (Editor::scene().ownedItems().size() != boxes)
        error = "the undo did not bring every box back";
    return error.empty();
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
        std::string error;
        double ms = 0.0;
        const bool deleted = timeDelete(ms, size_t(state.range(1)), error);
        state.PauseTiming();
        double undoneMs = 0.0;
        if (!deleted || !undoDelete(size_t(state.range(0)), undoneMs, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        times.push_back(ms);
        undoMs += undoneMs;
        e.empty();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(selected);
    state.counters["undo_ms"] = undoMs / double(state.iterations());
    state.counters["per_box_us"] = selected != 0 ? 1000.0 * median(times) / double(selected) : 0.0;
}

struct Size
{
    int boxes;
    int kept;
};
constexpr Size sizes[] = {{2500, 50}, {5000, 50}, {10000, 100}};

void sizeArguments(benchmark::internal::Benchmark* benchmark)
{
    for (const Size& size : sizes)
        benchmark->Args({size.boxes, size.kept});
}
BENCHMARK(BM_DeleteSelection)->Apply(sizeArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds of each size's delete in each round: times[round][size].
using RoundTimes = std::vector<std::vector<double>>;

bool runRounds(int rounds, RoundTimes& times, std::vector<size_t>& selected)
{
    constexpr size_t count = std::size(sizes);
    Editor& e = editor();
    times.assign(size_t(rounds), std::vector<double>(count, 0.0));
    selected.assign(count, 0);
    for (int round = 0; round < rounds; ++round)
        for (size_t turn = 0; turn < count; ++turn)
        {
            const size_t which = (turn + size_t(round)) % count;
            selected[which] = e.fill(sizes[which].boxes, sizes[which].kept);
            std::string error;
            double undoMs = 0.0;
            if (!timeDelete(times[size_t(round)][which], size_t(sizes[which].kept), error) ||
                !undoDelete(size_t(sizes[which].boxes), undoMs, error))
            {
                std::fprintf(stderr, "delete of %zu boxes: %s\n", selected[which], error.c_str());
                return false;
            }
            e.empty();
        }
    return true;
}

void printRounds(const RoundTimes& times, const std::vector<size_t>& selected)
{
    const size_t count = selected.size();
    auto perBox = [&](size_t round, size_t which) { return times[round][which] / double(selected[which]); };
    std::vector<double> firstPerBox;
    for (size_t round = 0; round < times.size(); ++round)
        firstPerBox.push_back(perBox(round, 0));
    const double smallest = median(firstPerBox);
    std::vector<double> roundRatios;
    for (size_t which = 0; which < count; ++which)
    {
        std::vector<double> ms;
        std::vector<double> boxes;
        for (size_t round = 0; round < times.size(); ++round)
        {
            ms.push_back(times[round][which]);
            boxes.push_back(perBox(round, which));
            if (which + 1 == count)
                roundRatios.push_back(perBox(round, which) / perBox(round, 0));
        }
        std::printf("delete of %zu selected boxes: %.1f ms, median of %zu rounds (%.2f us per box, %.2f of the smallest's)\n",
                    selected[which], median(ms), ms.size(), 1000.0 * median(boxes), median(boxes) / smallest);
    }
    std::printf("per-box cost %zu against %zu: %.2f, the median of %zu rounds' own (goal <= 1.2)\n", selected[count - 1],
                selected[0], median(roundRatios), roundRatios.size());
}

int roundsAsked(int& argc, char** argv)
{
    int rounds = 9;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            argv[kept++] = argv[i];
    argc = kept;
    return rounds;
}
} // namespace graphEditorDeleteBench

int main(int argc, char** argv)
{
    using namespace graphEditorDeleteBench;
    const int rounds = roundsAsked(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RoundTimes times;
    std::vector<size_t> selected;
    if (!runRounds(rounds, times, selected))
        return 1;
    printRounds(times, selected);
    return 0;
}
