// A lasso step of the graph editor over 5,000 of 10,000 boxes while the outliner shows the same
// graph, beside one ChangeManager::setSelection of the same items: the lasso's own work (hit
// tests, one select call per box, the panel's and the outliner's answers) should stay within
// three times the bare selection change. Each iteration selects the half and clears it again.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ZizuzaApp.h"
#include "nodes/ChangeManager.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/grapheditor/OutlinerComponent.h"

namespace
{
constexpr int columns = 100;
constexpr int rows = 100;

struct Scene
{
    std::unique_ptr<NodeGraphEditorPanel> panel;
    std::unique_ptr<OutlinerComponent> outliner;
    std::vector<NodeItem*> half;

    Scene()
    {
        std::string errorText;
        if (!zizuzaApp().start("lasso bench", errorText))
            std::abort();
        NodeGraph& scene = *ProjectManager::instance()->project->sceneGraph;
        for (int i = 0; i < columns * rows; ++i)
        {
            NodeItem* item = scene.createNode(NT_TEX_RGB, 0, "box " + std::to_string(i), false, true,
                                              {float(i % columns) * 200.0f, float(i / columns) * 100.0f});
            if (i % columns < columns / 2)
                half.push_back(item);
        }
        panel = std::make_unique<NodeGraphEditorPanel>(&scene);
        panel->setSize(1920, 1080);
        panel->setView(0.1f, {50.0f, 50.0f});
        outliner = std::make_unique<OutlinerComponent>();
        outliner->setSize(300, 1000);
    }

    ~Scene()
    {
        outliner.reset();
        panel.reset();
        zizuzaApp().stop();
    }

    juce::MouseEvent event(juce::Point<float> graphPoint, juce::Point<float> down) const
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), panel->graphToView(graphPoint),
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0, panel.get(),
                                panel.get(), now, down, now, 1, true);
    }
};

Scene& scene()
{
    static Scene shared;
    return shared;
}

void BM_LassoStepOverHalfTheBoxes(benchmark::State& state)
{
    Scene& s = scene();
    const juce::Point<float> corner{-150.0f, -60.0f};
    const juce::Point<float> down = s.panel->graphToView(corner);
    s.panel->mouseDown(s.event(corner, down));
    int outlined = 0;
    for (auto _ : state)
    {
        // Over the left half of the columns, then back to an empty rectangle.
        s.panel->mouseDrag(s.event({float(columns / 2) * 200.0f - 150.0f, float(rows) * 100.0f}, down));
        outlined = s.outliner->getScene().getTree().getNumSelectedItems();
        s.panel->mouseDrag(s.event(corner, down));
    }
    s.panel->mouseUp(s.event(corner, down));
    state.counters["boxes"] = double(s.half.size());
    // The outliner's rows the lasso marked: it answered every step.
    state.counters["rows"] = double(outlined);
}
BENCHMARK(BM_LassoStepOverHalfTheBoxes)->Unit(benchmark::kMillisecond);

void BM_SetSelectionOfTheSameItems(benchmark::State& state)
{
    Scene& s = scene();
    ChangeManager& changes = *ChangeManager::instance();
    for (auto _ : state)
    {
        changes.setSelection(s.half, {}, true, true);
        changes.clearSelection();
    }
    state.counters["boxes"] = double(s.half.size());
}
BENCHMARK(BM_SetSelectionOfTheSameItems)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
