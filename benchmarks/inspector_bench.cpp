// Showing a node of 1,000 float pins in the node inspector (each pin owning a float value node):
// the pane made, the stack built for the selection, laid out at 420 pixels and its visible part
// painted, then taken down again. Beside it, in the same run, a bare toolkit viewport of 1,000 rows
// of a label and a slider goes through the same steps: the inspector should stay within three
// times the bare viewport's time. The stack with every entry opened (1,000 float editors) is
// measured too, and a change of one pin's value, which must rebuild no other entry (the counter
// "rebuilt" counts entries and editors that were replaced).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ToolkitBenchMain.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeInfo.h"
#include "nodes/NodePin.h"
#include "nodes/NodePinInfo.h"
#include "nodes/NodeTypeRegistry.h"
#include "ui/inspector/NodeStackComponent.h"
#include "ui/inspector/NodeStackContainerComponent.h"
#include "ui/inspector/NodeStackItemComponent.h"

namespace
{
// A type of this program's own (benchmarks are programs apart from the tests).
constexpr NodeType holderType = NodeType(19343);
constexpr int pinCount = 1000;
constexpr int width = 420;
constexpr int height = 1000;

class BenchHolder : public Node
{
public:
    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool, bool configure,
                        Vec2f position)
    {
        return new BenchHolder(info, owner, name, configure, position);
    }
};

struct Scene
{
    std::vector<AttributeInfo> value{AttributeInfo::makeFloat3(A_VALUE, "", {0.5f, 0.5f, 0.5f})};
    std::unique_ptr<NodeInfo> info;
    std::unique_ptr<NodePinInfo> pinInfo;
    std::unique_ptr<NodeGraph> graph;
    Node* holder = nullptr;

    Scene()
    {
        ChangeManager::createInstance();
        FloatRangeInfo range;
        range.setScalar(0, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.01f);
        pinInfo = std::make_unique<NodePinInfo>(NodePinInfo::makeFloatPin(P_UNKNOWN, "Value", "", NT_FLOAT, range));
        info = std::make_unique<NodeInfo>(holderType, PT_FLOAT, "|Bench|Holder", "Holder", 0, NodeInfo::INTERNAL,
                                          &BenchHolder::create, nullptr, 0, value.data(), uint32_t(value.size()));
        graph = std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "bench",
                                            int32_t(currentEngineVersion));
        holder = graph->createNode(holderType, 0, "Holder", false, true, {0.0f, 0.0f});
        for (int i = 0; i < pinCount; ++i)
            holder->addDynamicPin(*pinInfo, "Value " + std::to_string(i + 1), true, false);
        ChangeManager::instance()->setSelection({holder}, {}, false, true);
    }

    // Made in main, within the toolkit's lifetime, and gone before the toolkit shuts down.
    static std::unique_ptr<Scene>& instance()
    {
        static std::unique_ptr<Scene> scene;
        return scene;
    }
    static Scene& get() { return *instance(); }
};

// 1,000 rows of a label and a slider, 19 pixels apart, in a plain viewport.
class BareRows : public juce::Component
{
public:
    BareRows()
    {
        for (int i = 0; i < pinCount; ++i)
        {
            auto& label = labels.emplace_back(std::make_unique<juce::Label>("", "Value " + juce::String(i + 1)));
            auto& slider = sliders.emplace_back(
                std::make_unique<juce::Slider>(juce::Slider::LinearBar, juce::Slider::TextBoxRight));
            slider->setRange(0.0, 1.0, 0.01);
            slider->setValue(0.5, juce::dontSendNotification);
            addAndMakeVisible(*label);
            addAndMakeVisible(*slider);
        }
    }

    void resized() override
    {
        for (int i = 0; i < pinCount; ++i)
        {
            labels[size_t(i)]->setBounds(0, 19 * i, 120, 16);
            sliders[size_t(i)]->setBounds(124, 19 * i, getWidth() - 124, 16);
        }
    }

private:
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<juce::Slider>> sliders;
};

void paintVisible(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    benchmark::DoNotOptimize(image.getPixelAt(10, 10));
}

void BM_InspectorShow(benchmark::State& state)
{
    Scene::get();
    const bool expandAll = state.range(0) != 0;
    for (auto _ : state)
    {
        auto pane = std::make_unique<NodeStackComponent>();
        pane->setSize(width, height);
        if (expandAll)
            pane->expandAll();
        paintVisible(*pane);
        benchmark::DoNotOptimize(pane->stack().getHeight());
    }
    state.SetLabel(expandAll ? "every entry open" : "as shown");
}

void BM_BareViewport(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto viewport = std::make_unique<juce::Viewport>();
        auto* rows = new BareRows();
        rows->setSize(width - viewport->getScrollBarThickness(), 19 * pinCount);
        viewport->setViewedComponent(rows, true);
        viewport->setSize(width, height);
        paintVisible(*viewport);
    }
}

// Counts the entries and editors of the stack that are not the ones seen before.
int replacedParts(const NodeStackItemComponent& root, const std::vector<const juce::Component*>& before)
{
    int replaced = 0;
    const auto& children = root.childEntries();
    for (size_t i = 0; i < children.size(); ++i)
        replaced += (children[i] != before[2 * i] ? 1 : 0) + (children[i]->editorComponent() != before[2 * i + 1] ? 1 : 0);
    return replaced;
}

void BM_InspectorValueChange(benchmark::State& state)
{
    Scene& scene = Scene::get();
    NodeStackComponent pane;
    pane.setSize(width, height);
    pane.expandAll();
    const NodeStackItemComponent& root = *pane.stack().rootEntry();
    std::vector<const juce::Component*> before;
    for (const NodeStackItemComponent* child : root.childEntries())
    {
        before.push_back(child);
        before.push_back(child->editorComponent());
    }
    NodeItem* value = scene.holder->pinByIndex(pinCount / 2)->ownedItem();
    float next = 0.0f;
    int rebuilt = 0;
    for (auto _ : state)
    {
        next = next > 0.9f ? 0.1f : next + 0.01f;
        AttributeValue& stored = value->attributes().valueById(A_VALUE);
        stored.setFloat3({next, next, next});
        value->attributes().noteWrite(stored);
        value->evaluate(true);
        rebuilt = replacedParts(root, before);
    }
    state.counters["rebuilt"] = rebuilt;
}
} // namespace

BENCHMARK(BM_InspectorShow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareViewport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorValueChange)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runBenchmarksWithScene<Scene>(argc, argv);
}
