#pragma once
// Test support for the graph editor: the application started, the node system's small test
// types, a graph of the current version to build in, a panel on it, and the panel painted into
// an image whose pixels a test reads back.

#include <memory>
#include <string>

#include "app/AppTestSupport.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePin.h"
#include "ui/grapheditor/ConnectorComponent.h"
#include "ui/grapheditor/NodeGraphEditorPanel.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/grapheditor/PinComponent.h"

namespace graphEditorTest
{
using namespace liveGraphTest;

// A graph of the current version with the node system's test types registered.
inline std::unique_ptr<NodeGraph> makeTestGraph(const std::string& name)
{
    registerTestTypes();
    return std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), name,
                                       int32_t(currentEngineVersion));
}

class GraphEditorTest : public appTest::StartedAppTest
{
protected:
    std::unique_ptr<NodeGraph> root;
    std::unique_ptr<NodeGraphEditorPanel> panel;

    void SetUp() override
    {
        StartedAppTest::SetUp();
        root = makeTestGraph("root");
    }

    void TearDown() override
    {
        panel.reset();
        root.reset();
        StartedAppTest::TearDown();
    }

    static ChangeManager& changes() { return *ChangeManager::instance(); }

    NodeGraphEditorPanel& showPanel(int width = 1000, int height = 800)
    {
        panel = std::make_unique<NodeGraphEditorPanel>(root.get());
        panel->setSize(width, height);
        return *panel;
    }

    static TestNode* node(NodeItemOwner& owner, NodeType type, const std::string& name = "", Vec2f at = {0, 0})
    {
        return static_cast<TestNode*>(owner.createNode(type, 0, name, false, true, at));
    }

    static Node* linker(NodeGraph& graph, bool output, NodePinType type, float x, const std::string& name = "")
    {
        return graph.createNode(linkerType(output, type), 0, name, false, false, {x, 0});
    }

    NodeItemComponent& box(const NodeItem* item) const
    {
        NodeItemComponent* found = panel->findComponent(item);
        EXPECT_NE(found, nullptr) << (item != nullptr ? item->name() : "null");
        return *found;
    }

    // The panel painted as the toolkit paints it, into an image of its size.
    juce::Image paintedPanel() const
    {
        juce::Image image(juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff454545));
        panel->paintEntireComponent(g, false);
        return image;
    }
};

inline juce::uint32 argbAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}
} // namespace graphEditorTest
