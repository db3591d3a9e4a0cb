#include "ui/UserInterfaceStart.h"

#include "nodes/GraphUnfoldLayout.h"
#include "nodes/LiveGraphTestSupport.h"
#include "ui/grapheditor/NodeItemComponent.h"
#include "ui/RenderTargetManager.h"

namespace userInterfaceStartTest
{
using namespace liveGraphTest;

class UserInterfaceStartTest : public LiveGraphTest
{
protected:
    void TearDown() override
    {
        stopUserInterface();
        LiveGraphTest::TearDown();
    }
};

TEST_F(UserInterfaceStartTest, StartLendsTheEditorsMeasureAndTheViewportAndStopTakesThemBack)
{
    TestNode* named = node(*root, TV_MIXER, std::string(30, 'n'));
    EXPECT_EQ(nodeBoxSize(named), defaultNodeBoxSize);
    startUserInterface();
    EXPECT_EQ(nodeBoxSize(named), NodeItemComponent::preferredSize(named));
    EXPECT_GT(nodeBoxSize(named).x, defaultNodeBoxSize.x);
    ASSERT_NE(RenderTargetManager::instance(), nullptr);

    // A replaced selected item reaches the viewport through the change manager.
    changes().select(named, false, false);
    Node* texture = named->replaceWithNode(TV_RGB, false, false, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(RenderTargetManager::instance()->current(), texture);

    stopUserInterface();
    EXPECT_EQ(nodeBoxSize(texture), defaultNodeBoxSize);
    EXPECT_EQ(RenderTargetManager::instance(), nullptr);
    changes().select(texture, false, false);
    EXPECT_NE(texture->replaceWithNode(TV_GREY, false, false, false), nullptr) << "no viewport, no harm";
}

TEST_F(UserInterfaceStartTest, LayoutsSpaceItemsByTheEditorsBoxes)
{
    startUserInterface();
    NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "g", false, {0, 0});
    Node* narrow = linker(*graph, false, PT_FLOAT, 0, "in");
    Node* wide = linker(*graph, false, PT_FLOAT, 10, "an input with a name that makes its box wide");
    GraphUnfoldLayout::layoutItems(*graph);
    EXPECT_FLOAT_EQ(wide->position().x - narrow->position().x,
                    NodeItemComponent::preferredSize(narrow).x / 2 + 80 + NodeItemComponent::preferredSize(wide).x / 2);
    EXPECT_GT(NodeItemComponent::preferredSize(wide).x, NodeItemComponent::preferredSize(narrow).x);
}
} // namespace userInterfaceStartTest
