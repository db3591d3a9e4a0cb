/*
 * Drives the inspector's stack through a pane, a scene and the change manager, mostly by selecting
 * items and then looking at the root entry, its children and the height. The deletion tests remove
 * items while an editor or a type selector is still inside its own call, then pump messages so
 * that retired entries are really deleted. Another test edits the scene from a second thread and
 * waits for the message thread to catch up. The last two cover the pane's registration and the
 * resizer bar's limits.
 */
#include "ui/inspector/NodeStackContainerComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "base/TestPatience.h"
#include "ui/NumericBox.h"
#include "ui/WorkPaneRegistry.h"
#include "ui/inspector/FloatComponent.h"
#include "ui/inspector/InspectorTestSupport.h"
#include "ui/inspector/NodeStackResizerBar.h"
#include "ui/inspector/NsPinData.h"

namespace nodeStackContainerTest
{
using namespace inspectorTest;

// Runs an action once, from inside the next flush after edits (the change manager's update
// notification), while the edit that flushed is still on the stack.
class FlushAction : public UpdateObserver
{
public:
    explicit FlushAction(std::function<void()> act) : action(std::move(act))
    {
        ChangeManager::instance()->addUpdateObserver(this);
    }
    ~FlushAction()
    {
        if (ChangeManager* manager = ChangeManager::instance())
            manager->removeUpdateObserver(this);
    }
    // The manager knows one observer by its address; a copy would never be registered, yet its
    // destructor would try to remove itself.
    FlushAction(const FlushAction&) = delete;
    FlushAction& operator=(const FlushAction&) = delete;

    void update() override
    {
        // The action is emptied before it runs, so a flush caused by the action itself finds
        // nothing to call and cannot repeat it.
        if (std::function<void()> once = std::exchange(action, nullptr))
            once();
    }

private:
    std::function<void()> action;
};

class NodeStackContainerTest : public InspectorTest
{
protected:
    // Pumps until the entries taken out of the stack are deleted (under the sanitizer a use of
    // one afterwards is reported).
    static void letRetiredEntriesGo()
    {
        // The callback is queued behind the update that retire() triggered earlier, so once it has
        // run the retired list has been cleared.
        bool handled = false;
        juce::MessageManager::callAsync([&handled] { handled = true; });
        EXPECT_TRUE(testPatience::pumpUntil([&] { return handled; }));
    }

    FloatComponent* floatEditorOf(NodeStackItemComponent* entry) const
    {
        // Gives null for a missing entry as well as for an editor of another kind, so callers need
        // only one assertion.
        return entry != nullptr ? dynamic_cast<FloatComponent*>(entry->editorComponent()) : nullptr;
    }
};

TEST_F(NodeStackContainerTest, WhatIsShownFollowsTheSelection)
{
    showPane();
    Node* value = add(scene(), NT_FLOAT, "value");
    Node* first = add(scene(), IN_CONSUMER, "first");
    Node* second = add(scene(), IN_CONSUMER, "second");
    NodePin* firstAmount = &first->pin(P_AMOUNT);
    NodePin* secondAmount = &second->pin(P_AMOUNT);
    // The value now feeds a pin of both consumers, which lets the cases below select one or two of
    // its destinations.
    firstAmount->connectTo(value, 0);
    secondAmount->connectTo(value, 0);
    NodeGraph* graph = scene().createGraph(GT_STANDARD, 0, "graph", false, {0, 0});

    struct Case
    {
        const char* what;
        std::vector<NodeItem*> items;
        std::vector<NodePin*> pins;
        NodeItem* shownItem;
        NodePin* shownPin;
    };
    const Case cases[] = {
        {"a pin alone", {}, {firstAmount}, nullptr, firstAmount},
        {"a node and one pin it feeds", {value}, {firstAmount}, nullptr, firstAmount},
        {"a node and two pins it feeds", {value}, {firstAmount, secondAmount}, value, nullptr},
        {"a graph", {graph}, {}, graph, nullptr},
        {"a node", {second}, {}, second, nullptr},
    };
    for (const Case& test : cases)
    {
        // Without clearing, the second case would still hold the pin shown by the first, and the
        // stack would stay as it was instead of being chosen anew.
        changes().clearSelection();
        if (test.items.empty())
            changes().selectPin(test.pins.front(), false);
        else
            select(test.items, test.pins);
        EXPECT_EQ(stack().shownItem(), test.shownItem) << test.what;
        EXPECT_EQ(stack().shownPin(), test.shownPin) << test.what;
        ASSERT_NE(root(), nullptr) << test.what;
        EXPECT_EQ(root()->rowData().pin(), test.shownPin) << test.what;
    }
    // An empty selection takes the path through clear(): the root goes and the height falls to 0.
    changes().clearSelection();
    EXPECT_EQ(root(), nullptr);
    EXPECT_EQ(stack().getHeight(), 0);
    EXPECT_EQ(pane->viewport().getViewedComponent()->getHeight(), 0);
}

TEST_F(NodeStackContainerTest, ExtendingASelectionThatKeepsTheShownItemChangesNothing)
{
    // The pane is only 200 high so that the expanded stack exceeds it; otherwise the scroll
    // position of 60 set below could not hold.
    showPane(420, 200);
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    Node* other = add(scene(), IN_CONSUMER, "other");
    select({consumer});
    stack().expandAll();
    NodeStackItemComponent* shownRoot = root();
    ASSERT_NE(shownRoot, nullptr);
    const std::vector<NodeStackItemComponent*> entries = shownRoot->childEntries();
    ASSERT_GT(stack().getHeight(), 200) << "the stack must scroll for the test to mean something";
    pane->viewport().setViewPosition(0, 60);

    // The other node joins and leaves while the consumer stays selected, so show() is not reached.
    // The same root and child pointers prove that no entry was built again.
    changes().select(other, false, true);
    changes().deselect(other);
    EXPECT_EQ(root(), shownRoot);
    EXPECT_EQ(root()->childEntries(), entries);
    EXPECT_EQ(pane->viewport().getViewPositionY(), 60);
}

TEST_F(NodeStackContainerTest, AHundredPinsOpenByThemselvesAndOneMoreDoNot)
{
    showPane();
    // These are the two sides of maxAutoExpandedChildren: 100 is the last count that gives the
    // root depth 1, 101 the first that gives it 0.
    for (const int count : {100, 101})
    {
        // Text values have no one-line editor, which would keep their entries closed.
        Node* holder = holderWithPins(count, inspectorTypes().dynamicText);
        select({holder});
        ASSERT_NE(root(), nullptr);
        // The child entries exist for both counts; only whether they are open differs.
        ASSERT_EQ(root()->childEntries().size(), size_t(count));
        int open = 0;
        for (NodeStackItemComponent* child : root()->childEntries())
            open += child->isExpanded() ? 1 : 0;
        EXPECT_EQ(open, count == 100 ? 100 : 0) << count;
        // Emptying the stack first means the holder is no longer shown when it is destroyed, and
        // the next round starts from nothing.
        changes().clearSelection();
        scene().destroyItem(holder, false);
    }
}

TEST_F(NodeStackContainerTest, ANodeDragIsTakenAndAGraphDragIsNot)
{
    showPane();
    juce::Component source;
    // The whole description is compared, so "NodeGraph" is refused although it begins with "Node".
    const juce::DragAndDropTarget::SourceDetails node(juce::var("Node"), &source, {});
    const juce::DragAndDropTarget::SourceDetails graph(juce::var("NodeGraph"), &source, {});
    EXPECT_TRUE(pane->viewport().isInterestedInDragSource(node));
    EXPECT_FALSE(pane->viewport().isInterestedInDragSource(graph));
}

TEST_F(NodeStackContainerTest, ItemsDeletedWhileTheirEditorWritesLeaveNothingBehind)
{
    // Each case types into the "Amount" box of the shown consumer; the flush that ends the write
    // deletes something while the box's and the editor's calls are still running.
    struct Case
    {
        const char* what;
        bool deleteConsumer;
    };
    for (const Case test : {Case{"the shown node", true}, Case{"the pin's value node", false}})
    {
        showPane();
        Node* consumer = add(scene(), IN_CONSUMER, "consumer");
        NodePin* amount = &consumer->pin(P_AMOUNT);
        NodeItem* value = amount->ownedItem();
        select({consumer});
        FloatComponent* editor = floatEditorOf(opened(childFor(*root(), amount)));
        ASSERT_NE(editor, nullptr) << test.what;
        // Armed only after the entry has been selected and opened, so those steps cannot use up
        // its single run.
        FlushAction deleter([&] {
            if (test.deleteConsumer)
                scene().destroyItem(consumer, true);
            else
                amount->destroyItem(value, true);
        });
        // The deleter takes the entry that holds this box out of the stack, yet the call still has
        // to return through the box and its editor. That works only because a retired entry
        // outlives the running call.
        editor->box(0)->setValue(7.0, true);
        letRetiredEntriesGo();
        if (test.deleteConsumer)
            EXPECT_EQ(root(), nullptr) << test.what;
        else
        {
            NodeStackItemComponent* entry = childFor(*root(), amount);
            ASSERT_NE(entry, nullptr) << test.what;
            // With the value node gone and nothing connected, create() falls through to plain pin
            // data, so the pin keeps an entry of another kind.
            EXPECT_NE(dynamic_cast<NsPinData*>(&entry->rowData()), nullptr) << test.what;
            scene().destroyItem(consumer, true);
        }
        pane.reset();
    }
}

TEST_F(NodeStackContainerTest, DeletingFromTheTypeSelectorReplacesTheEntryInsideItsOwnCallback)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    NodePin* amount = &consumer->pin(P_AMOUNT);
    select({consumer});
    NodeStackItemComponent* entry = childFor(*root(), amount);
    ASSERT_NE(entry, nullptr);
    // The synchronous notification runs the selector's callback inside this call, so the entry
    // owning the selector is replaced before the call returns.
    entry->typeSelector().setSelectedId(NodeStackData::DELETE_ITEM_ID, juce::sendNotificationSync);
    letRetiredEntriesGo();
    // The old entry pointer must not be used after the pumping; the replacement is looked up by
    // its pin.
    NodeStackItemComponent* replaced = childFor(*root(), amount);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(dynamic_cast<NsPinData*>(&replaced->rowData()), nullptr);
    EXPECT_EQ(amount->ownedItem(), nullptr);
}

TEST_F(NodeStackContainerTest, EditsOfAClientThreadReachTheStackOnTheMessageThread)
{
    showPane();
    Node* consumer = add(scene(), IN_CONSUMER, "consumer");
    NodePin* amount = &consumer->pin(P_AMOUNT);
    select({consumer});
    FloatComponent* editor = floatEditorOf(opened(childFor(*root(), amount)));
    ASSERT_NE(editor, nullptr);

    std::thread writer([&] {
        AttributeValue& stored = amount->ownedItem()->attributes().valueById(A_VALUE);
        stored.setFloat3({6.0f, 6.0f, 6.0f});
        amount->ownedItem()->attributes().noteWrite(stored);
        amount->ownedItem()->evaluate(true);
    });
    // Joining before pumping means the edit itself is complete, and only its delivery to the
    // message thread is left to wait for.
    writer.join();
    EXPECT_TRUE(testPatience::pumpUntil([&] { return editor->box(0)->getValue() == 6.0; }));

    // The deletion now arrives in notify() off the message thread: it sets shownDeleted, and
    // applyUpdates() later clears the stack without asking the consumer anything.
    std::thread deleter([&] { scene().destroyItem(consumer, true); });
    deleter.join();
    EXPECT_TRUE(testPatience::pumpUntil([&] { return root() == nullptr; }));
    // A request left pending would make the stack go on refusing input.
    EXPECT_TRUE(stack().acceptsInput());
}
} // namespace nodeStackContainerTest

namespace nodeStackContainerTest
{
TEST_F(NodeStackContainerTest, ThePaneStandsInTheWorkPaneRegistryWhileItExists)
{
    WorkPaneRegistry* registry = WorkPaneRegistry::instance();
    ASSERT_NE(registry, nullptr);
    showPane();
    EXPECT_EQ(registry->findFirst(WORK_PANE_NODE_INSPECTOR), pane.get());
    // The pane's destructor takes it out of the registry, and as no other inspector pane is open
    // the search finds nothing.
    pane.reset();
    EXPECT_EQ(registry->findFirst(WORK_PANE_NODE_INSPECTOR), nullptr);
}

TEST_F(NodeStackContainerTest, AResizerBarKeepsItsParentWithinItsLimits)
{
    juce::Component parent;
    parent.setSize(200, 100);
    NodeStackResizerBar bar;
    parent.addAndMakeVisible(bar);
    bar.setHeightLimits(50, 150);
    const juce::Point<int> start(5, 5);
    bar.mouseDown(mouseEventAt(bar, start));
    struct Case
    {
        int dragY;
        int height;
    };
    // Each distance counts from the height of 100 at mouseDown(), not from what the previous case
    // left: 100 - 80 = 20 is raised to 50, 100 + 30 = 130 stands, 100 + 300 = 400 is cut to 150,
    // and 0 gives 100 again.
    for (const Case test : {Case{-80, 50}, Case{30, 130}, Case{300, 150}, Case{0, 100}})
    {
        bar.mouseDrag(mouseEventAt(bar, start + juce::Point<int>(0, test.dragY), juce::ModifierKeys::leftButtonModifier, start));
        EXPECT_EQ(parent.getHeight(), test.height) << test.dragY;
        EXPECT_EQ(parent.getWidth(), 200);
    }
}
} // namespace nodeStackContainerTest
