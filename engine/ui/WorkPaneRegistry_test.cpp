#include "ui/WorkPaneRegistry.h"

#include <gtest/gtest.h>

namespace workPaneRegistryTest
{
TEST(WorkPaneRegistryTest, PairsStandOnceAndTheFirstPaneOfATypeIsTheOneAtTheLowestAddress)
{
    WorkPaneRegistry registry(nullptr);
    juce::Component panes[3];
    juce::Component* lowest = &panes[0];
    registry.add(WORK_PANE_GRAPH_EDITOR, &panes[2]);
    registry.add(WORK_PANE_GRAPH_EDITOR, &panes[0]);
    registry.add(WORK_PANE_OUTLINER, &panes[1]);
    EXPECT_EQ(registry.findFirst(WORK_PANE_GRAPH_EDITOR), lowest) << "not the first added";
    EXPECT_EQ(registry.findAll(WORK_PANE_GRAPH_EDITOR), (std::set<juce::Component*>{&panes[0], &panes[2]}));
    EXPECT_EQ(registry.findFirst(WORK_PANE_RENDER_VIEWPORT), nullptr);

    // Added twice, removed once: gone. Removing a pair that is not there changes nothing.
    registry.add(WORK_PANE_OUTLINER, &panes[1]);
    registry.remove(WORK_PANE_OUTLINER, &panes[1]);
    EXPECT_EQ(registry.findFirst(WORK_PANE_OUTLINER), nullptr);
    registry.remove(WORK_PANE_OUTLINER, &panes[0]);
    EXPECT_EQ(registry.findFirst(WORK_PANE_GRAPH_EDITOR), lowest);

    // One pane under two types leaves one when it is removed from the other.
    registry.add(WORK_PANE_NODE_INSPECTOR, &panes[0]);
    registry.remove(WORK_PANE_GRAPH_EDITOR, &panes[0]);
    EXPECT_EQ(registry.findFirst(WORK_PANE_NODE_INSPECTOR), lowest);
    EXPECT_EQ(registry.findFirst(WORK_PANE_GRAPH_EDITOR), &panes[2]);
    EXPECT_TRUE(registry.findAll(WORK_PANE_OUTLINER).empty());
}
} // namespace workPaneRegistryTest
