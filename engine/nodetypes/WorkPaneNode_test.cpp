#include "nodetypes/WorkPaneNode.h"

#include <gtest/gtest.h>

#include <utility>

#include "nodes/LiveGraphTestSupport.h"

namespace workPaneNodeTest
{

using WorkPaneNodeLive = liveGraphTest::LiveGraphTest;

TEST_F(WorkPaneNodeLive, NewPaneIsAGraphEditorWhoseMaximizedStateIsNotStored)
{
    Node* pane = root->createNode(NT_WORK_PANE, 0, "", false, true, {0, 0});
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->name(), "Work pane");
    EXPECT_EQ(pane->staticPinCount(), 0u);
    EXPECT_EQ(pane->attributes().valueById(A_TYPE).getInt(), WORK_PANE_GRAPH_EDITOR);
    EXPECT_EQ(pane->attributes().valueById(A_TOOLBAR_PLACEMENT).getInt(), 3);
    EXPECT_FALSE(pane->attributes().valueById(A_MAXIMIZED).getBool());
    for (AttributeId id : {A_TYPE, A_TOOLBAR_PLACEMENT})
        EXPECT_TRUE(pane->isAttributeVisible(id)) << id;
    EXPECT_FALSE(pane->isAttributeVisible(A_MAXIMIZED));
}

TEST(WorkPaneNode, UnknownPaneTypesShowAGraphEditor)
{
    const std::pair<int32_t, WorkPaneType> cases[] = {
        {1, WORK_PANE_GRAPH_EDITOR}, {2, WORK_PANE_NODE_INSPECTOR}, {3, WORK_PANE_RENDER_VIEWPORT},
        {4, WORK_PANE_OUTLINER},     {7, WORK_PANE_GRAPH_EDITOR},   {0, WORK_PANE_GRAPH_EDITOR},
        {-3, WORK_PANE_GRAPH_EDITOR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownWorkPaneType(c.first), c.second) << c.first;
}

} // namespace workPaneNodeTest
