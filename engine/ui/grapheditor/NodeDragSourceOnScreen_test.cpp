// Node drags between real components on a virtual display, pressed, moved and released with
// xdotool: the current drag source while the drag lasts, and none after it or after the source
// went away.

#include "ui/grapheditor/NodeDragSource.h"

#include "ui/grapheditor/GraphEditorScreenSupport.h"
#include "ui/grapheditor/GraphEditorTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace nodeDragSourceOnScreenTest
{
using namespace guiTest;
using namespace graphEditorScreenTest;
using namespace liveGraphTest;

// A drop target that, like the render viewport, takes nodes only, and makes them in its graph.
class NodeTarget : public juce::Component, public juce::DragAndDropTarget
{
public:
    NodeGraph* graph = nullptr;
    int drops = 0;
    NodeDragSource* currentAtDrop = nullptr;
    NodeItem* made = nullptr;

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkblue); }
    bool isInterestedInDragSource(const SourceDetails& details) override
    {
        return isNodeDragDescription(details) && details.description.toString() == "Node";
    }
    void itemDropped(const SourceDetails&) override
    {
        ++drops;
        currentAtDrop = NodeDragSource::current();
        if (currentAtDrop != nullptr)
            made = currentAtDrop->createItemIn(graph, {0, 0});
    }
};

class DragArea : public juce::Component, public juce::DragAndDropContainer
{
public:
    DragSourceArea source;
    NodeTarget target;

    DragArea()
    {
        addAndMakeVisible(source);
        addAndMakeVisible(target);
    }
    void resized() override
    {
        source.setBounds(20, 20, 100, 100);
        target.setBounds(300, 20, 200, 200);
    }
};

class NodeDragOnScreenTest : public GuiAppTest
{
protected:
    std::unique_ptr<NodeGraph> graph;
    std::unique_ptr<DragArea> area;
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        GuiAppTest::SetUp();
        graph = graphEditorTest::makeTestGraph("drops");
        area = std::make_unique<DragArea>();
        area->target.graph = graph.get();
        window = std::make_unique<TestWindow>(*area, 600, 300);
    }

    void TearDown() override
    {
        window.reset();
        area.reset();
        graph.reset();
        GuiAppTest::TearDown();
    }

    // Presses on the source, drags into the target, runs `meanwhile` while the drag lasts and
    // releases there.
    void dragToTarget(const std::function<void()>& meanwhile = {})
    {
        ASSERT_TRUE(dragAndDrop(*area, {70, 70}, {{90, 80}, {200, 90}, {390, 110}}, {400, 120}, meanwhile));
    }
};

TEST_F(NodeDragOnScreenTest, TheSourceIsCurrentWhileItsDragLastsAndNotAfter)
{
    FloatDragSource* source = area->source.source.get();
    dragToTarget([&] { EXPECT_EQ(NodeDragSource::current(), source); });
    ASSERT_TRUE(pumpUntil([&] { return area->target.drops == 1; })) << "the drop did not arrive";
    EXPECT_EQ(area->target.currentAtDrop, source);
    ASSERT_NE(area->target.made, nullptr);
    EXPECT_EQ(area->target.made->owner(), static_cast<NodeItemOwner*>(graph.get()));
    EXPECT_TRUE(pumpUntil([&] { return !area->isDragAndDropActive(); }));
    EXPECT_EQ(NodeDragSource::current(), nullptr) << "the drag ended";

    // A graph's drag is refused by a target that takes nodes only.
    area->source.graph = true;
    area->source.started = false;
    dragToTarget();
    EXPECT_TRUE(pumpUntil([&] { return !area->isDragAndDropActive(); }));
    EXPECT_EQ(area->target.drops, 1);
}

TEST_F(NodeDragOnScreenTest, ADropAfterItsSourceWentAwayReachesNoSource)
{
    dragToTarget([&] { area->source.source.reset(); });
    ASSERT_TRUE(pumpUntil([&] { return area->target.drops == 1; })) << "the drop did not arrive";
    EXPECT_EQ(area->target.currentAtDrop, nullptr);
    EXPECT_EQ(area->target.made, nullptr);
    EXPECT_TRUE(graph->ownedItems().empty());
}
} // namespace nodeDragSourceOnScreenTest
