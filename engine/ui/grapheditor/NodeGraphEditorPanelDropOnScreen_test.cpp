// A node or graph dragged from another component (as from the inspector, the outliner or the
// script browser) and dropped on the graph editor panel, on a virtual display with xdotool.

#include "ui/grapheditor/NodeGraphEditorPanel.h"

#include "nodes/UndoManager.h"
#include "ui/grapheditor/GraphEditorScreenSupport.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace graphEditorPanelDropOnScreenTest
{
using namespace guiTest;
using namespace graphEditorScreenTest;
using namespace liveGraphTest;

class DropArea : public juce::Component, public juce::DragAndDropContainer
{
public:
    DragSourceArea source;
    NodeGraphEditorPanel panel;

    explicit DropArea(NodeGraph* graph) : panel(graph)
    {
        addAndMakeVisible(source);
        addAndMakeVisible(panel);
    }
    void resized() override
    {
        source.setBounds(20, 20, 100, 100);
        panel.setBounds(200, 0, 400, 300);
    }
};

class PanelDropOnScreenTest : public GuiAppTest
{
protected:
    std::unique_ptr<NodeGraph> graph;
    std::unique_ptr<DropArea> area;
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        UndoManager::reset();
        graph = graphEditorTest::makeTestGraph("drops");
        area = std::make_unique<DropArea>(graph.get());
        window = std::make_unique<TestWindow>(*area, 600, 300);
        area->panel.setView(2.0f, {10.0f, 20.0f});
    }
    void TearDown() override
    {
        window.reset();
        area.reset();
        graph.reset();
        UndoManager::reset();
        GuiAppTest::TearDown();
    }
    std::vector<NodeItem*> items() const
    {
        std::vector<NodeItem*> out;
        for (const auto& entry : graph->ownedItems())
            out.push_back(entry.first);
        return out;
    }
};

// Each drop makes the source's item where it was dropped, in the graph's coordinates under the
// panel's zoom and offset, as one undo step; a graph's drag is taken as a node's is.
TEST_F(PanelDropOnScreenTest, ADroppedNodeOrGraphIsMadeAtTheDropPointAsOneUndoStep)
{
    const struct
    {
        bool graph;
        juce::Point<int> at;  // in the panel
    } drops[] = {{false, {150, 100}}, {true, {310, 240}}};
    size_t made = 0;
    for (const auto& drop : drops)
    {
        SCOPED_TRACE(drop.graph ? "a graph's drag" : "a node's drag");
        area->source.graph = drop.graph;
        area->source.started = false;
        const juce::Point<int> to = drop.at + area->panel.getPosition();
        ASSERT_TRUE(dragAndDrop(*area, {70, 70}, {{90, 80}, {160, 90}, to - juce::Point<int>(10, 10)}, to));
        ASSERT_TRUE(pumpUntil([&] { return items().size() == made + 1; })) << "the drop made nothing";
        ++made;
        const juce::Point<float> expected = area->panel.viewToGraph(drop.at.toFloat());
        bool found = false;
        for (NodeItem* candidate : items())
            found = found || (std::abs(candidate->position().x - expected.x) < 0.01f && std::abs(candidate->position().y - expected.y) < 0.01f);
        EXPECT_TRUE(found) << "an item at (" << expected.x << ", " << expected.y << ")";
    }
    ASSERT_TRUE(UndoManager::undo());
    EXPECT_EQ(items().size(), 1u) << "one undo takes the last drop back";
}
} // namespace graphEditorPanelDropOnScreenTest
