/*
 * Checks the box width against one contributor after another on live items: the fixed annotation
 * size, the minimum, the pins, the name with its cap, and a graph's linkers.
 */
#include "ui/NodeItemComponent.h"

#include "nodes/LiveGraphTestSupport.h"

namespace nodeItemComponentTest
{
using namespace liveGraphTest;

class NodeItemComponentTest : public LiveGraphTest
{
};

TEST_F(NodeItemComponentTest, WidthFollowsPinsOutputsAndName)
{
    // The annotation check runs only where that type is registered with a factory.
    const NodeInfo* annotation = NodeTypeRegistry::instance().nodeInfo(NT_ANNOTATION);
    if (annotation != nullptr && annotation->factory != nullptr)
    {
        Node* note = root->createNode(NT_ANNOTATION, 0, std::string(400, 'w'), false, false, {0, 0});
        EXPECT_EQ(NodeItemComponent::preferredSize(note), (Vec2f{200, 25}));
    }
    TestNode* shortName = node(*root, TV_FLOAT, "a");
    EXPECT_EQ(NodeItemComponent::preferredSize(shortName), (Vec2f{75, 25}));
    TestNode* manyPins = node(*root, TV_MIXER, "m");
    // The expected 140 stands for six pins.
    EXPECT_EQ(NodeItemComponent::preferredSize(manyPins).x, 20.0f * 6 + 20);

    const float measured = NodeItemComponent::nameWidth("A name of medium length");
    EXPECT_GT(measured, NodeItemComponent::nameWidth("A name"));
    TestNode* medium = node(*root, TV_FLOAT, "A name of medium length");
    EXPECT_FLOAT_EQ(NodeItemComponent::preferredSize(medium).x, std::max(75.0f, measured + 47));
    TestNode* longName = node(*root, TV_FLOAT, std::string(200, 'x'));
    // Guards the next check: a name measuring 269 or less would not reach the cap.
    ASSERT_GT(NodeItemComponent::nameWidth(longName->name()), 269.0f);
    EXPECT_EQ(NodeItemComponent::preferredSize(longName).x, 316.0f);

    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    for (int i = 0; i < 5; ++i)
        linker(*graph, true, PT_FLOAT, float(i));
    // Five linkers on one side give 120, which is above the minimum of 75 and so decides the
    // width.
    EXPECT_EQ(NodeItemComponent::preferredSize(graph).x, 20.0f * 5 + 20);
}
} // namespace nodeItemComponentTest
