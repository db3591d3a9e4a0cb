// Painting the node graph editor: 10,000 boxes with 3 pins each, chained by wires, one in ten
// selected, at 1920 x 1080 and zooms 1, 0.3 and 0.1, into an image. Beside it a bare toolkit
// component paints the same boxes, names and wires as plain paths: the editor's detail levels,
// clip tests and pins should keep it within twice the bare component's time at each zoom.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BenchNodeTypes.h"
#include "ToolkitBenchMain.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodePin.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"

namespace
{
// Boxes with three float pins.
constexpr NodeType benchNodeType = NodeType(19341);
constexpr NodeType benchValueType = NodeType(19342);
constexpr int columns = 100;
constexpr int rows = 100;
constexpr int width = 1920;
constexpr int height = 1080;

// Everything both painters need, made once.
struct Scene
{
    benchNodes::FloatBoxTypes type{benchValueType, benchNodeType, "Bench",
                                   {{P_AMOUNT, "Amount"}, {P_POWER, "Power"}, {P_SIZE, "Size"}}};
    std::unique_ptr<NodeGraph> graph;
    std::vector<Node*> nodes;

    Scene()
    {
        ChangeManager::createInstance();
        graph = std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "bench",
                                            int32_t(currentEngineVersion));
        std::vector<NodeItem*> selected;
        for (int i = 0; i < columns * rows; ++i)
        {
            const Vec2f at{float(i % columns) * 200.0f, float(i / columns) * 80.0f};
            Node* node = graph->createNode(benchNodeType, 0, "Node " + std::to_string(i), false, true, at);
            if (!nodes.empty())
                node->pin(P_AMOUNT).connectTo(nodes.back(), 0);
            if (i % 10 == 0)
                selected.push_back(node);
            nodes.push_back(node);
        }
        ChangeManager::instance()->setSelection(selected, {}, false, true);
    }

    // Made in main, within the toolkit's lifetime, and gone before the toolkit shuts down.
    static std::unique_ptr<Scene>& instance()
    {
        static std::unique_ptr<Scene> scene;
        return scene;
    }
    static Scene& get() { return *instance(); }
};

// The same boxes, names and wires, painted as plain paths with the toolkit's own calls.
class BareGraphComponent : public juce::Component
{
public:
    float zoom = 1.0f;
    juce::Point<float> offset{100.0f, 0.0f};

    void paint(juce::Graphics& g) override
    {
        const juce::AffineTransform view = juce::AffineTransform::scale(zoom).translated(offset);
        const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
        g.setFont(13.0f * zoom);
        for (Node* node : Scene::get().nodes)
        {
            const Zizuza::Vec2<float> size = NodeItemComponent::preferredSize(node);
            const juce::Rectangle<float> box =
                juce::Rectangle<float>(node->position().x - size.x / 2, node->position().y - size.y / 2, size.x, size.y)
                    .transformedBy(view);
            if (!box.intersects(clip))
                continue;
            g.setColour(juce::Colour(node->colour()));
            g.fillRoundedRectangle(box, box.getHeight() / 4);
            g.setColour(juce::Colours::black);
            g.drawRoundedRectangle(box, box.getHeight() / 4, zoom);
            if (zoom >= 0.3f)
            {
                g.setColour(juce::Colours::white);
                g.drawFittedText(node->name(), box.toNearestInt(), juce::Justification::centred, 1);
            }
        }
        for (size_t i = 1; i < Scene::get().nodes.size(); ++i)
        {
            const Node* from = Scene::get().nodes[i - 1];
            const Node* to = Scene::get().nodes[i];
            const juce::Point<float> start(from->position().x, from->position().y + 12.5f);
            const juce::Point<float> end(to->position().x - 30.0f, to->position().y - 12.5f);
            juce::Path wire;
            wire.startNewSubPath(start);
            wire.cubicTo(start.x, start.y + 20, end.x, end.y - 20, end.x, end.y);
            if (!wire.getBoundsTransformed(view).intersects(clip))
                continue;
            g.setColour(juce::Colour(0xb27fb2e5));
            g.strokePath(wire, juce::PathStrokeType(std::min(2.0f * zoom, 1.5f)), view);
        }
    }
};

void paintInto(juce::Component& component, benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    // What is timed is a repaint of a still view; the first paint of a zoom makes what the boxes
    // keep for it.
    {
        juce::Graphics g(image);
        component.paintEntireComponent(g, false);
    }
    for (auto _ : state)
    {
        juce::Graphics g(image);
        component.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
    state.SetLabel("zoom " + std::to_string(state.range(0)) + "/100");
}

void BM_GraphEditorPanel(benchmark::State& state)
{
    Scene& scene = Scene::get();
    NodeGraphEditorPanel panel(scene.graph.get());
    panel.setSize(width, height);
    panel.setView(float(state.range(0)) / 100.0f, {100.0f, 0.0f});
    paintInto(panel, state);
}

void BM_BareComponent(benchmark::State& state)
{
    Scene::get();
    BareGraphComponent bare;
    bare.setSize(width, height);
    bare.zoom = float(state.range(0)) / 100.0f;
    paintInto(bare, state);
}
} // namespace

BENCHMARK(BM_GraphEditorPanel)->Arg(100)->Arg(30)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareComponent)->Arg(100)->Arg(30)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarksWithScene<Scene>(argc, argv);
}
