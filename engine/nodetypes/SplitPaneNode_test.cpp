/*
 * Checks the split pane type in a live graph: first the state of a newly created split, then a
 * nested layout. Panes are created side by side under the root and become a tree only through the
 * links between their pins.
 */
#include "nodetypes/SplitPaneNode.h"

#include <gtest/gtest.h>

#include "nodes/LiveGraphTestSupport.h"

namespace splitPaneNodeTest
{

using SplitPaneNodeLive = liveGraphTest::LiveGraphTest;

TEST_F(SplitPaneNodeLive, NewSplitHasTwoEmptySidesAndAnEvenHorizontalSplit)
{
    Node* split = root->createNode(NT_SPLIT_PANE, 0, "", false, true, {0, 0});
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->name(), "Split pane");
    ASSERT_EQ(split->staticPinCount(), 2u);
    for (PinId id : {P_LEFT_WORK_PANE, P_RIGHT_WORK_PANE})
    {
        EXPECT_EQ(split->pin(id).type(), PT_WORK_PANE) << id;
        // A null owned item shows that no default pane was created for the side, and a null input
        // node that nothing is linked to it either.
        EXPECT_EQ(split->pin(id).ownedItem(), nullptr) << id;
        EXPECT_EQ(split->pin(id).inputNode(), nullptr) << id;
    }
    EXPECT_EQ(split->attributes().valueById(A_SPLIT_VALUE).getFloat(), 0.5f);
    EXPECT_FALSE(split->attributes().valueById(A_VERTICAL_SPLIT).getBool());
}

// A layout is a tree of splits with work panes at the leaves, joined through the pane pins.
TEST_F(SplitPaneNodeLive, LayoutTreeIsBuiltByConnectingPanes)
{
    // The tree built here has the viewport left of the root split and the inner split on its
    // right, which in turn holds the graph editor and the inspector.
    Node* rootSplit = root->createNode(NT_SPLIT_PANE, 0, "Root Split Pane", false, true, {0, 0});
    Node* innerSplit = root->createNode(NT_SPLIT_PANE, 0, "", false, true, {0, 0});
    Node* viewport = root->createNode(NT_WORK_PANE, 0, "", false, true, {0, 0});
    Node* graphEditor = root->createNode(NT_WORK_PANE, 0, "", false, true, {0, 0});
    Node* inspector = root->createNode(NT_WORK_PANE, 0, "", false, true, {0, 0});
    // All five pointers are tested before the first pin is touched, as the links below dereference
    // them.
    ASSERT_TRUE(rootSplit && innerSplit && viewport && graphEditor && inspector);

    rootSplit->pin(P_LEFT_WORK_PANE).connectTo(viewport, 0);
    rootSplit->pin(P_RIGHT_WORK_PANE).connectTo(innerSplit, 0);
    innerSplit->pin(P_LEFT_WORK_PANE).connectTo(graphEditor, 0);
    innerSplit->pin(P_RIGHT_WORK_PANE).connectTo(inspector, 0);

    EXPECT_EQ(rootSplit->pin(P_LEFT_WORK_PANE).inputNode(), viewport);
    EXPECT_EQ(rootSplit->pin(P_RIGHT_WORK_PANE).inputNode(), innerSplit);
    EXPECT_EQ(innerSplit->pin(P_LEFT_WORK_PANE).inputNode(), graphEditor);
    EXPECT_EQ(innerSplit->pin(P_RIGHT_WORK_PANE).inputNode(), inspector);
}

} // namespace splitPaneNodeTest
