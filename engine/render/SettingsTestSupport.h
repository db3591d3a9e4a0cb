#pragma once
// Test helpers of the render settings: a live graph to build settings nodes in, and the record
// and stamp a settings object publishes.

#include <gtest/gtest.h>

#include <cstdint>

#include "nodes/AttributeValue.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "render/RenderSettings.h"

namespace settingsTest
{

// The evaluation mode of interactive edits: evaluate and announce the change.
constexpr EvaluationMode editMode = 3;

template <typename Settings>
struct Published
{
    RefPtr<typename Settings::Record> record;
    uint64_t stamp = 0;
};

template <typename Settings>
Published<Settings> published(Settings& settings)
{
    Published<Settings> result;
    settings.get(result.record, result.stamp);
    return result;
}

class SettingsTest : public liveGraphTest::LiveGraphTest
{
protected:
    Node* create(NodeType type)
    {
        Node* node = root->createNode(type, 0, "", false, true, {0, 0});
        EXPECT_NE(node, nullptr);
        return node;
    }

    // An output linker of the node's pin type in the same graph, fed by the node.
    Node* linkerTo(Node* node)
    {
        Node* out = linker(*root, true, node->info().outType, 5);
        out->pin(P_INPUT).connectTo(node, editMode);
        return out;
    }

    void destroy(Node* node) { root->destroyItem(node, true); }

    static void setIntPair(Node* node, int x, int y)
    {
        AttributeValue value(node->attributes().valueById(A_VALUE));
        value.setInt3({x, y, 0});
        node->setAttrValue(A_VALUE, value, editMode);
    }
};

} // namespace settingsTest
