#include "nodes/LiveGraphTestSupport.h"

namespace liveGraphTest
{
namespace
{

class CountingSelectionObserver : public SelectionObserver
{
public:
    std::vector<bool> flags;
    void selectionChanged(bool flag) override { flags.push_back(flag); }
};

class SelectionTest : public LiveGraphTest
{
protected:
    CountingSelectionObserver observer;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        changes().addSelectionObserver(&observer);
    }
};

TEST_F(SelectionTest, NotificationsFollowTheirFlags)
{
    TestNode* a = node(*root, TV_FLOAT, "a");
    changes().clearSelection();
    EXPECT_TRUE(observer.flags.empty());
    changes().setSelection({}, {}, false, true);
    changes().select(a, false, true);
    changes().select(a, false, true);
    changes().deselect(a);
    changes().deselect(a);
    EXPECT_EQ(observer.flags, (std::vector<bool>{true, true, true}));
}

TEST_F(SelectionTest, ConnectionsFollowReconnects)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    TestNode* reader = node(*root, TV_MIXER, "reader");
    TestNode* direct = node(*root, TV_MIXER, "direct");
    changes().select(source, true, false);
    EXPECT_EQ(changes().selectedPinCount(), 0u);
    reader->pin(P_AMOUNT).connectTo(source, 0);
    EXPECT_TRUE(changes().isPinSelected(&reader->pin(P_AMOUNT)));
    reader->pin(P_AMOUNT).connectTo(nullptr, 0);
    EXPECT_FALSE(changes().isPinSelected(&reader->pin(P_AMOUNT)));

    // A connection selected for itself stays as it is.
    changes().selectPin(&direct->pin(P_AMOUNT), false);
    direct->pin(P_AMOUNT).connectTo(source, 0);
    direct->pin(P_AMOUNT).connectTo(nullptr, 0);
    EXPECT_TRUE(changes().isPinSelected(&direct->pin(P_AMOUNT)));
    EXPECT_EQ(observer.flags, std::vector<bool>(observer.flags.size(), false));
}

TEST_F(SelectionTest, DeletingASelectedNodeRemovesItAndItsConnections)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    TestNode* reader = node(*root, TV_MIXER, "reader");
    reader->pin(P_AMOUNT).connectTo(source, 0);
    TestNode* other = node(*root, TV_MIXER, "other");
    changes().select(source, true, false);
    changes().selectPin(&reader->pin(P_TEXTURE), false);
    changes().select(other, false, false);
    EXPECT_EQ(changes().selectedPinCount(), 2u);
    root->destroyItem(source, false);
    EXPECT_EQ(changes().selectedPinCount(), 1u);
    root->destroyItem(reader, false);
    EXPECT_EQ(changes().selectedPinCount(), 0u);
    std::vector<NodeItem*> items;
    changes().selectedItems(items);
    EXPECT_EQ(items, std::vector<NodeItem*>{other});
}

TEST_F(SelectionTest, AGraphIsSelectedWithTheConnectionsOfItsOutputs)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* out = linker(*sub, true, PT_FLOAT, 0);
    TestNode* reader = node(*root, TV_MIXER, "reader");
    reader->pin(P_AMOUNT).connectTo(out, 0);
    changes().select(sub, true, false);
    EXPECT_TRUE(changes().isSelected(sub));
    EXPECT_FALSE(changes().isSelected(out));
    EXPECT_TRUE(changes().isPinSelected(&reader->pin(P_AMOUNT)));
    changes().deselect(sub);
    EXPECT_EQ(changes().selectedPinCount(), 0u);
}

TEST_F(SelectionTest, AReplacedItemIsSelectedInItsPlace)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    TestNode* reader = node(*root, TV_MIXER, "reader");
    reader->pin(P_AMOUNT).connectTo(value, 0);
    changes().select(value, true, false);
    Node* replacement = value->replaceWithNode(TV_MIXER, false, false, false);
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(changes().isSelected(replacement));
    EXPECT_EQ(changes().selectedItemCount(), 1u);
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), replacement);
    EXPECT_TRUE(changes().isPinSelected(&reader->pin(P_AMOUNT)));
}
} // namespace
} // namespace liveGraphTest
