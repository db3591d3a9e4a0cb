/*
 * Exercises the undo record by making small edits on a scene of test nodes, replaying them with
 * undo and redo, and comparing the scene with its earlier state. The record is process-wide, so
 * the fixture enables it with reset() before a test and shuts it down afterwards. Most edits
 * follow one path: begin a transaction, record the state about to change, make the change, end the
 * transaction. Creation and grouping are recorded after the fact, because the action needs the
 * item that was made. Replay re-creates items as new objects, so tests look them up again by name
 * or by their old id instead of keeping pointers.
 */
#include "nodes/UndoManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "nodes/GraphEditing.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/UndoActions.h"

namespace undoManagerTest
{
using namespace liveGraphTest;

// A limit this small lets three one-action steps show the trimming. It is a free function because
// setStepLimitReader() takes a plain function pointer.
int twoSteps()
{
    return 2;
}
// Stands for a limit below zero, under which the step limit test expects nothing to be trimmed.
int negativeSteps()
{
    return -1;
}

class UndoManagerTest : public LiveGraphTest
{
protected:
    // Held by pointer so that a test can destroy the whole scene and start a new one halfway, as
    // the value cases and the group tests do.
    std::unique_ptr<RootNodeGraph> scene = std::make_unique<RootNodeGraph>();

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        UndoManager::reset();
    }
    void TearDown() override
    {
        // Recording stops before the scene dies, so the destruction of its items happens with the
        // undo record already shut down. The limit reader is process-wide too and is set back to
        // null, or a test's limit could carry over into the next one.
        UndoManager::shutdown();
        UndoManager::setStepLimitReader(nullptr);
        scene.reset();
        LiveGraphTest::TearDown();
    }

    // Reduces a list to its action kinds, oldest first, so that one comparison checks the number,
    // the order and the type of the entries.
    static std::vector<int32_t> kinds(const std::vector<const UndoAction*>& entries)
    {
        std::vector<int32_t> out;
        for (const UndoAction* action : entries)
            out.push_back(action->kind);
        return out;
    }

    // Records first and writes second, since the action has to capture the old value. It opens no
    // transaction itself: callers do, which lets them put several edits into one step. The new
    // value starts as a copy of the current one, and just its float is replaced.
    void setGrey(Node* item, float value)
    {
        UndoManager::recordAttributeChange(item, A_VALUE, 0);
        AttributeValue written(item->attributes().valueById(A_VALUE));
        written.setFloat(value);
        item->setAttrValue(A_VALUE, written, 0);
    }
    // Reads the value in effect, also on a node that was never written, where the tests expect the
    // default of 0.5.
    static float grey(const Node* item) { return item->attributes().find(A_VALUE)->getFloat(); }
    // An edit of the value node the pin owns, as the inspector records it.
    static void writePinValue(NodePin& pin, float value)
    {
        // The edit is recorded against the value node and not against the node that has the pin,
        // so the pin must be holding a value of its own. Undo therefore has to find that inner
        // node again by its id.
        UndoManager::recordAttributeChange(pin.ownedItem(), A_VALUE, 0);
        pin.writeFloat(value, 0);
    }
    // The one node of that name at any depth of the graph, linkers aside.
    static Node* named(const NodeGraph& graph, const char* name)
    {
        std::vector<NodeItem*> found;
        graph.findItemsByName(name, found, true);
        found.erase(std::remove_if(found.begin(), found.end(), [](NodeItem* item) { return item->isLinker(); }),
                    found.end());
        // Null stands for no match, for several matches and for a match that is a graph, so a
        // leftover duplicate after a replay fails the caller's check as surely as a missing node
        // does.
        return found.size() == 1 && found[0]->isNode() ? static_cast<Node*>(found[0]) : nullptr;
    }
};

// Does without the fixture, whose SetUp() would enable recording. While disabled, beginning a
// transaction leaves none open, and undo and redo report that nothing changed.
TEST(UndoManagerDisabled, RecordsNothingBeforeReset)
{
    UndoManager::shutdown();
    EXPECT_EQ(UndoManager::mode(), UNDO_DISABLED);
    UndoManager::beginTransaction(0);
    UndoManager::recordItemCreated(nullptr, 0);
    UndoManager::endTransaction(0);
    EXPECT_FALSE(UndoManager::isInTransaction());
    EXPECT_FALSE(UndoManager::canUndo());
    EXPECT_FALSE(UndoManager::undo());
    EXPECT_FALSE(UndoManager::redo());
}

TEST_F(UndoManagerTest, DeletedNodeComesBackWithAllItsConnections)
{
    TestNode* amount = node(*scene, TV_FLOAT, "amount");
    TestNode* texture = node(*scene, TV_RGB, "texture");
    TestNode* deleted = node(*scene, TV_MIXER, "deleted", {30, 40});
    TestNode* reader = node(*scene, TV_MIXER, "reader");
    deleted->pin(P_AMOUNT).connectTo(amount, 0);
    deleted->pin(P_TEXTURE).connectTo(texture, 0);
    reader->pin(P_AMOUNT).connectTo(deleted, 0);
    // Kept as a number because the pointer dangles once the node is destroyed; the id is how undo
    // goes on naming it.
    const int32_t oldId = deleted->id();

    UndoManager::beginTransaction(0);
    // Has to run while the node and its links still exist. The links go both ways: two pins of the
    // node read other nodes, and the reader's pin reads the node.
    UndoManager::recordItemDeleted(deleted, 0);
    scene->destroyItem(deleted, false);
    UndoManager::endTransaction(0);
    EXPECT_EQ(UndoManager::itemById(oldId), nullptr);
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), nullptr);

    // The second round deletes and restores a node that was itself re-created, so the old id must
    // move on to the newest object and not stop at the first replacement.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(UndoManager::undo());
        std::vector<NodeItem*> found;
        scene->findItemsByName("deleted", found, false);
        ASSERT_EQ(found.size(), 1u);
        Node* back = static_cast<Node*>(found[0]);
        // The restored node is a new object with a new id, while the old id resolves to it. Older
        // actions that name the old id therefore keep working.
        EXPECT_NE(back->id(), oldId);
        EXPECT_EQ(UndoManager::itemById(oldId), back);
        EXPECT_EQ(back->position(), (Vec2f{30, 40}));
        EXPECT_EQ(back->pin(P_AMOUNT).connectedItem(), amount);
        EXPECT_EQ(back->pin(P_TEXTURE).connectedItem(), texture);
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), back);
        EXPECT_TRUE(UndoManager::canRedo());

        ASSERT_TRUE(UndoManager::redo());
        found.clear();
        scene->findItemsByName("deleted", found, false);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), nullptr);
    }
    // After two rounds ending in a redo, one saved copy of the deleted node remains. A copy left
    // behind by each replay would make this number grow with the rounds.
    EXPECT_EQ(UndoManager::scratchGraph()->ownedItems().size(), 1u);
}

// Every item of the graph at any depth by name, and every connection between items (not the value
// items pins hold) as "reader.pin <- source".
std::vector<std::string> describe(const NodeGraph& graph)
{
    std::vector<std::string> lines;
    for (const auto& entry : graph.ownedItems())
    {
        NodeItem& item = *entry.first;
        lines.push_back(graph.name() + "/" + item.name());
        // A graph contributes its own line and the lines of its contents, then skips the pin loop,
        // whose cast is valid for nodes alone.
        if (item.isGraph())
        {
            const std::vector<std::string> inner = describe(static_cast<const NodeGraph&>(item));
            lines.insert(lines.end(), inner.begin(), inner.end());
            continue;
        }
        Node& node = static_cast<Node&>(item);
        for (uint32_t i = 0; i < node.pinCount(); ++i)
            if (const Node* source = node.pinByIndex(i)->connectedItem();
                source != nullptr && node.pinByIndex(i)->ownedItem() == nullptr)
                lines.push_back(item.name() + "." + node.pinByIndex(i)->name() + " <- " + source->name());
    }
    // Sorting makes two descriptions comparable although re-created items may be listed in another
    // order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(UndoManagerTest, DeletingASelectionIsOneStepThatBringsBackEveryItemAndLink)
{
    // A step of more actions than the limit still comes back whole.
    UndoManager::setStepLimitReader(&twoSteps);
    // A chain of mixers read from outside and reading outside items, with links among them, and a
    // sub-graph listed together with a node inside it.
    TestNode* source = node(*scene, TV_FLOAT, "source");
    TestNode* colour = node(*scene, TV_RGB, "colour");
    TestNode* sink = node(*scene, TV_MIXER, "sink");
    std::vector<NodeItem*> doomed;
    Node* previous = source;
    for (int i = 0; i < 60; ++i)
    {
        TestNode* mixer = node(*scene, TV_MIXER, "m" + std::to_string(i), {float(i), 0});
        mixer->pin(P_AMOUNT).connectTo(previous, 0);
        // Holds for i = 0, 5, ... 55, which gives the 12 texture links counted below.
        if (i % 5 == 0)
            mixer->pin(P_TEXTURE).connectTo(colour, 0);
        doomed.push_back(mixer);
        previous = mixer;
    }
    sink->pin(P_AMOUNT).connectTo(previous, 0);
    NodeGraph* group = scene->createGraph(GT_STANDARD, 0, "group", false, {0, 100});
    // Goes to the front, so the inner node has index 0, mixer mN has index N + 1 and the group
    // comes last. The checks below rely on this: index 60 is m59, the mixer that the sink reads.
    doomed.insert(doomed.begin(), node(*group, TV_FLOAT, "inner"));
    doomed.push_back(group);
    // Ids and names are noted before the deletion, since the pointers in the list are invalid
    // after it.
    std::vector<std::pair<int32_t, std::string>> doomedIds;
    for (NodeItem* item : doomed)
        doomedIds.emplace_back(item->id(), item->name());
    const std::vector<std::string> before = describe(*scene);
    // The sum is 138 lines: source, colour and sink, 60 mixers, the group, its inner node, 60
    // amount links, 12 texture links and the link into the sink.
    ASSERT_EQ(before.size(), 3u + 60u + 1u + 1u + 60u + 12u + 1u) << "items, the inner one and the links";

    // Selecting all 62 doomed items first means the deletion has to clear them from the selection.
    // The observer must then hear of it once and not once per item.
    changes().setSelection(doomed, {}, false, false);
    struct : SelectionObserver
    {
        int calls = 0;
        void selectionChanged(bool) override { ++calls; }
    } selection;
    changes().addSelectionObserver(&selection);
    // The test opens no transaction here; deleteItems() records the whole deletion as one step,
    // which the single undo below confirms.
    GraphEditing::deleteItems(doomed, true);
    changes().removeSelectionObserver(&selection);
    EXPECT_EQ(selection.calls, 1) << "the selection observers hear of the deletion once";
    EXPECT_EQ(changes().selectedItemCount(), 0u);
    const std::vector<std::string> after = describe(*scene);
    const std::string root = scene->name() + "/";
    // No link is left: the mixers that read source and colour are gone, and the sink's pin, having
    // lost m59, has no connection to an item any more.
    EXPECT_EQ(after, (std::vector<std::string>{root + "colour", root + "sink", root + "source"}));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(UndoManager::undo());
        EXPECT_FALSE(UndoManager::canUndo()) << "one undo step brought everything back";
        EXPECT_EQ(describe(*scene), before);
        for (const auto& [id, name] : doomedIds)
        {
            const NodeItem* back = UndoManager::itemById(id);
            ASSERT_NE(back, nullptr) << name;
            EXPECT_EQ(back->name(), name);
        }
        EXPECT_EQ(sink->pin(P_AMOUNT).connectedItem(), UndoManager::itemById(doomedIds[60].first))
            << "the kept reader reads the item that stands for the deleted one";
        EXPECT_EQ(named(*scene, "m0")->pin(P_AMOUNT).connectedItem(), source);

        ASSERT_TRUE(UndoManager::redo());
        EXPECT_FALSE(UndoManager::canRedo());
        EXPECT_EQ(describe(*scene), after);
        EXPECT_EQ(UndoManager::itemById(doomedIds[0].first), nullptr);
    }
}

TEST_F(UndoManagerTest, DeletedNodeComesBackWithDynamicPinsAndEarlierPinValueEdits)
{
    TestNode* source = node(*scene, TV_FLOAT, "source");
    TestNode* deleted = node(*scene, TV_MIXER, "deleted");
    const NodePinInfo& floatInfo = deleted->pin(P_AMOUNT).info();
    deleted->addDynamicPin(floatInfo, "linked", false, false)->connectTo(source, 0);
    NodePin* valued = deleted->addDynamicPin(floatInfo, "valued", true, false);
    TestNode* reader = node(*scene, TV_MIXER, "reader");
    NodePin* fromDeleted = reader->addDynamicPin(floatInfo, "fromDeleted", false, false);
    fromDeleted->connectTo(deleted, 0);
    const float staticBefore = deleted->pin(P_AMOUNT).readFloat();
    const float dynamicBefore = valued->readFloat();

    // The pin values are edited in a step of their own before the deletion. The first undo must
    // bring back the node with the edited values, 0.9 and 0.8, and the second must then reverse
    // the edits on the re-created node.
    UndoManager::beginTransaction(0);
    writePinValue(deleted->pin(P_AMOUNT), 0.9f);
    writePinValue(*valued, 0.8f);
    UndoManager::endTransaction(0);
    UndoManager::beginTransaction(0);
    UndoManager::recordItemDeleted(deleted, 0);
    scene->destroyItem(deleted, false);
    UndoManager::endTransaction(0);

    ASSERT_TRUE(UndoManager::undo());
    Node* back = named(*scene, "deleted");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->dynamicPinList().size(), 2u);
    EXPECT_EQ(back->pinByName("linked")->connectedItem(), source);
    EXPECT_EQ(fromDeleted->connectedItem(), back);
    EXPECT_FLOAT_EQ(back->pin(P_AMOUNT).readFloat(), 0.9f);
    EXPECT_FLOAT_EQ(back->pinByName("valued")->readFloat(), 0.8f);

    // Started after the first undo, so it covers the second one. That undo replays actions naming
    // value nodes that died with the deleted node; their ids must resolve to the value nodes of
    // the re-created pins, or the missing item message appears.
    NodesTestLog log;
    EXPECT_TRUE(UndoManager::undo());
    EXPECT_FALSE(log.contains("Item for undo action missing"));
    EXPECT_FLOAT_EQ(back->pin(P_AMOUNT).readFloat(), staticBefore);
    EXPECT_FLOAT_EQ(back->pinByName("valued")->readFloat(), dynamicBefore);
}

TEST_F(UndoManagerTest, EditsBeforeAGroupOrAnUngroupStillUndo)
{
    for (const bool ungrouping : {false, true})
    {
        SCOPED_TRACE(ungrouping ? "ungroup" : "group");
        UndoManager::reset();
        NodeGraph* area = scene->createGraph(GT_STANDARD, 0, "area", false, {0, 0});
        // When ungrouping, the nodes start in a sub-graph that is dissolved into the area; when
        // grouping, they start in the area itself. Either way they end up inside the area, where
        // they are looked up by name, so nodes left by the earlier round do not interfere.
        NodeGraph* holder = ungrouping ? area->createGraph(GT_STANDARD, 0, "sub", false, {0, 0}) : area;
        TestNode* value = node(*holder, TV_GREY, "value");
        TestNode* host = node(*holder, TV_MIXER, "host", {100, 0});
        const float amountBefore = host->pin(P_AMOUNT).readFloat();
        UndoManager::beginTransaction(0);
        setGrey(value, 0.1f);
        writePinValue(host->pin(P_AMOUNT), 0.9f);
        UndoManager::endTransaction(0);

        UndoManager::beginTransaction(0);
        // The two records sit on opposite sides of the change: an ungroup is recorded while the
        // group still exists, a grouping once there is a group to name.
        if (ungrouping)
        {
            UndoManager::recordUngrouped(holder, 0);
            GraphEditing::ungroup(*area, holder, false, false, nullptr);
        }
        else
            UndoManager::recordGrouped(GraphEditing::groupItems(*area, {value, host}, false), 0);
        UndoManager::endTransaction(0);

        NodesTestLog log;
        // The first undo reverses the grouping or ungrouping, the second the two edits made before
        // it. Those edits name items that have since been moved into copies.
        EXPECT_TRUE(UndoManager::undo());
        EXPECT_TRUE(UndoManager::undo());
        EXPECT_FALSE(log.contains("Item for undo action missing"));
        // Looked up afresh because the moves replaced the objects, so the pointers from before the
        // step must not be used.
        Node* valueNow = named(*area, "value");
        Node* hostNow = named(*area, "host");
        ASSERT_NE(valueNow, nullptr);
        ASSERT_NE(hostNow, nullptr);
        EXPECT_FLOAT_EQ(grey(valueNow), 0.5f);
        EXPECT_FLOAT_EQ(hostNow->pin(P_AMOUNT).readFloat(), amountBefore);
        // One redo repeats the value edits; the grouping or ungrouping itself stays on the redo
        // list.
        EXPECT_TRUE(UndoManager::redo());
        EXPECT_FLOAT_EQ(grey(valueNow), 0.1f);
        EXPECT_FLOAT_EQ(hostNow->pin(P_AMOUNT).readFloat(), 0.9f);
    }
}

TEST_F(UndoManagerTest, NestedTransactionsAreOneStepAndEmptyOnesLeaveNoTrace)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    // A transaction without any action adds no entry, so a user never meets an undo step that does
    // nothing.
    UndoManager::beginTransaction(0);
    UndoManager::endTransaction(0);
    EXPECT_FALSE(UndoManager::canUndo());

    UndoManager::beginTransaction(0);
    setGrey(value, 0.1f);
    UndoManager::beginTransaction(0);
    UndoManager::recordPositionChange(value, 0);
    value->setPosition({5, 5});
    UndoManager::endTransaction(0);
    UndoManager::endTransaction(0);
    const auto entries = UndoManager::undoEntries();
    // Ending the inner transaction does not close the step: its position action joins the outer
    // one, and of the two entries checked below, the first is marked as the beginning and the last
    // is not.
    EXPECT_EQ(kinds(entries), (std::vector<int32_t>{UNDO_EVALUATE, UNDO_ATTRIBUTE, UNDO_POSITION}));
    EXPECT_TRUE(entries[0]->beginsTransaction);
    EXPECT_FALSE(entries[2]->beginsTransaction);

    EXPECT_TRUE(UndoManager::undo());
    EXPECT_FALSE(UndoManager::canUndo());
    EXPECT_FLOAT_EQ(grey(value), 0.5f);
    EXPECT_EQ(value->position(), (Vec2f{0, 0}));
    EXPECT_TRUE(UndoManager::redo());
    EXPECT_FLOAT_EQ(grey(value), 0.1f);
    EXPECT_EQ(value->position(), (Vec2f{5, 5}));

    NodesTestLog log;
    // An end without a matching begin is reported in the log.
    UndoManager::endTransaction(0);
    EXPECT_TRUE(log.contains("endTransaction() called with no active transaction"));
}

TEST_F(UndoManagerTest, TwoAttributesOfOneItemUndoTogether)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    UndoManager::beginTransaction(0);
    setGrey(value, 0.2f);
    UndoManager::recordAttributeChange(value, A_VALUE, 0);
    UndoManager::endTransaction(0);
    // The two attribute actions hold 0.5 and then 0.2. Replayed backwards they set 0.2 and then
    // 0.5, and the evaluate entry, being first in the list, comes last. The node is thus evaluated
    // once, after its final value is in place.
    EXPECT_EQ(kinds(UndoManager::undoEntries()), (std::vector<int32_t>{UNDO_EVALUATE, UNDO_ATTRIBUTE, UNDO_ATTRIBUTE}));
    const int before = value->evaluations;
    EXPECT_TRUE(UndoManager::undo());
    EXPECT_FLOAT_EQ(grey(value), 0.5f);
    EXPECT_EQ(value->evaluations, before + 1);
}

// A node keeps values of its own only where it was written; undo and redo must bring back each
// earlier value, also the default a node never held itself and a value it took from a copy.
TEST_F(UndoManagerTest, UndoAndRedoBringBackEachValueAlsoDefaultsAndCopiedOnes)
{
    const struct
    {
        const char* name;
        float copiedFrom; // < 0: the node starts untouched; else copies a node with this value
        std::vector<float> edits;
        float afterUndo, afterTwoUndos, afterRedo;
    } cases[] = {
        {"an untouched node edited", -1.0f, {0.2f}, 0.5f, 0.5f, 0.2f},
        {"edited and set back to its default", -1.0f, {0.2f, 0.5f}, 0.2f, 0.5f, 0.2f},
        {"a copy edited", 0.3f, {0.7f}, 0.3f, 0.3f, 0.7f},
        {"a copy set to the default", 0.3f, {0.5f}, 0.3f, 0.3f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UndoManager::reset();
        TestNode* source = node(*scene, TV_GREY, "source");
        TestNode* edited = node(*scene, TV_GREY, "edited");
        // The copied starting value is written outside any transaction and without a record, so
        // undo must stop at it and not go back to the default.
        if (c.copiedFrom >= 0.0f)
        {
            AttributeValue written(source->attributes().valueById(A_VALUE));
            written.setFloat(c.copiedFrom);
            source->setAttrValue(A_VALUE, written, 0);
            edited->copyAttributes(*source);
        }
        for (float value : c.edits)
        {
            UndoManager::beginTransaction(0);
            setGrey(edited, value);
            UndoManager::endTransaction(0);
        }
        EXPECT_TRUE(UndoManager::undo());
        EXPECT_FLOAT_EQ(grey(edited), c.afterUndo);
        // The result is ignored because most cases have a single edit and nothing left to undo. In
        // the case with two edits the value goes from 0.5 to 0.2 on the first undo, to 0.5 on the
        // second and back to 0.2 on the redo.
        UndoManager::undo();
        EXPECT_FLOAT_EQ(grey(edited), c.afterTwoUndos);
        EXPECT_TRUE(UndoManager::redo());
        EXPECT_FLOAT_EQ(grey(edited), c.afterRedo);
        EXPECT_FLOAT_EQ(grey(source), c.copiedFrom >= 0.0f ? c.copiedFrom : 0.5f) << "the copied node keeps its own";
        // A newly made node must still show 0.5: restoring a default on one node may not alter the
        // default for others.
        EXPECT_FLOAT_EQ(node(*scene, TV_GREY, "fresh")->attributes().find(A_VALUE)->getFloat(), 0.5f);
        scene = std::make_unique<RootNodeGraph>();
    }
}

TEST_F(UndoManagerTest, StepLimitTrimsTheOldestEntry)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    UndoManager::setStepLimitReader(&twoSteps);
    // Three steps of one action each against a limit of two leave two entries. Recording counts
    // even though the position never changes.
    for (int i = 0; i < 3; ++i)
    {
        UndoManager::beginTransaction(0);
        UndoManager::recordPositionChange(value, 0);
        UndoManager::endTransaction(0);
    }
    EXPECT_EQ(UndoManager::undoEntries().size(), 2u);

    // Empties the list, so the five entries counted below all come from the second loop.
    UndoManager::reset();
    UndoManager::setStepLimitReader(&negativeSteps);
    for (int i = 0; i < 5; ++i)
    {
        UndoManager::beginTransaction(0);
        UndoManager::recordPositionChange(value, 0);
        UndoManager::endTransaction(0);
    }
    EXPECT_EQ(UndoManager::undoEntries().size(), 5u);
}

TEST_F(UndoManagerTest, UserEditsEmptyTheRedoListAndRedoDoesNot)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    for (float v : {0.1f, 0.2f})
    {
        UndoManager::beginTransaction(0);
        setGrey(value, v);
        UndoManager::endTransaction(0);
    }
    // The value goes from 0.2 to 0.1 to 0.5, and the redo brings back 0.1. The step to 0.2 must
    // still be waiting on the redo list, until the new edit to 0.7 empties it.
    EXPECT_TRUE(UndoManager::undo());
    EXPECT_TRUE(UndoManager::undo());
    EXPECT_TRUE(UndoManager::redo());
    EXPECT_TRUE(UndoManager::canRedo());
    EXPECT_FLOAT_EQ(grey(value), 0.1f);
    UndoManager::beginTransaction(0);
    setGrey(value, 0.7f);
    UndoManager::endTransaction(0);
    EXPECT_FALSE(UndoManager::canRedo());
}

TEST_F(UndoManagerTest, MergedDragIsOneStepBackToTheValueBeforeIt)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    // Serves as an identity: its address plays the part of the component being dragged, and its
    // value is not used.
    int slider = 0;
    for (float v : {0.6f, 0.7f, 0.8f, 0.9f})
    {
        // The four edits merge because they come from the same component and key within the 1000
        // ms window. The first records 0.5, the later ones add no entry, so one undo skips 0.6 to
        // 0.8 and returns to 0.5.
        UndoManager::beginMergeableTransaction(&slider, 1000, 0);
        setGrey(value, v);
        UndoManager::endTransaction(0);
    }
    EXPECT_EQ(kinds(UndoManager::undoEntries()), (std::vector<int32_t>{UNDO_EVALUATE, UNDO_ATTRIBUTE}));
    EXPECT_TRUE(UndoManager::undo());
    EXPECT_FLOAT_EQ(grey(value), 0.5f);
    EXPECT_FALSE(UndoManager::canUndo());
}

TEST_F(UndoManagerTest, IdsOfDestroyedItemsAreDropped)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    UndoManager::registerItem(value);
    const int32_t id = value->id();
    EXPECT_EQ(UndoManager::itemById(id), value);
    EXPECT_EQ(UndoManager::itemNameById(id), "value");
    scene->destroyItem(value, false);
    EXPECT_EQ(UndoManager::itemById(id), nullptr);
    EXPECT_EQ(UndoManager::itemNameById(id), "");
    // Id 0 resolves to no item.
    EXPECT_EQ(UndoManager::itemById(0), nullptr);
}

TEST_F(UndoManagerTest, CreationAndConnectionChangesUndoAndRedo)
{
    TestNode* reader = node(*scene, TV_MIXER, "reader");
    NodeItem* initial = reader->pin(P_AMOUNT).ownedItem();
    ASSERT_NE(initial, nullptr);
    UndoManager::beginTransaction(0);
    TestNode* created = node(*scene, TV_FLOAT, "created");
    // Recorded after the node exists, while the connection change is recorded before connectTo().
    // Backward replay then restores the pin first and removes the created node second.
    UndoManager::recordItemCreated(created, 0);
    UndoManager::recordConnectionChange(&reader->pin(P_AMOUNT), 0);
    reader->pin(P_AMOUNT).connectTo(created, 0);
    UndoManager::endTransaction(0);

    EXPECT_TRUE(UndoManager::undo());
    std::vector<NodeItem*> found;
    scene->findItemsByName("created", found, false);
    EXPECT_TRUE(found.empty());
    // The pin gets a copy of the value node it owned before the connection.
    ASSERT_NE(reader->pin(P_AMOUNT).ownedItem(), nullptr);
    EXPECT_EQ(static_cast<Node*>(reader->pin(P_AMOUNT).ownedItem())->type(), TV_FLOAT);

    EXPECT_TRUE(UndoManager::redo());
    scene->findItemsByName("created", found, false);
    ASSERT_EQ(found.size(), 1u);
    // The redo makes a new node, so the connection must lead to that one and not to the destroyed
    // object the action was recorded with.
    EXPECT_EQ(reader->pin(P_AMOUNT).connectedItem(), found[0]);
}

TEST_F(UndoManagerTest, GroupingUndoesToTheSameItemsAndBack)
{
    TestNode* source = node(*scene, TV_FLOAT, "source");
    TestNode* grouped = node(*scene, TV_MIXER, "grouped");
    grouped->pin(P_AMOUNT).connectTo(source, 0);
    UndoManager::beginTransaction(0);
    NodeGraph* group = GraphEditing::groupItems(*scene, {grouped}, false);
    UndoManager::recordGrouped(group, 0);
    UndoManager::endTransaction(0);

    EXPECT_TRUE(UndoManager::undo());
    EXPECT_EQ(scene->findFirstGraph(GT_STANDARD), nullptr);
    std::vector<NodeItem*> found;
    scene->findItemsByName("grouped", found, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(static_cast<Node*>(found[0])->pin(P_AMOUNT).connectedItem(), source);

    EXPECT_TRUE(UndoManager::redo());
    NodeGraph* again = scene->findFirstGraph(GT_STANDARD);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(changes().isSelected(again));
    // From outside, the group reads the source through its first input linker, so the link into
    // the grouped node has to be rebuilt in two parts.
    EXPECT_EQ(again->inputLinkers().at(0)->pin(P_INPUT).connectedItem(), source);
}

// A chain S -> A -> B -> C of mixers reading through their amount pins, and what the user does
// to it: group A and B, ungroup the group, move the group or its input linker, undo, redo.
class GroupUndoTest : public UndoManagerTest
{
protected:
    void SetUp() override
    {
        UndoManagerTest::SetUp();
        restart();
    }

    // A new chain with empty undo lists.
    void restart()
    {
        // The old chain goes first and the record is emptied while no scene exists, so neither
        // actions nor ids of an earlier sequence reach the new one.
        scene.reset();
        UndoManager::reset();
        scene = std::make_unique<RootNodeGraph>();
        TestNode* source = node(*scene, TV_FLOAT, "S");
        TestNode* a = node(*scene, TV_MIXER, "A", {100, 0});
        TestNode* b = node(*scene, TV_MIXER, "B", {200, 0});
        TestNode* c = node(*scene, TV_MIXER, "C", {300, 0});
        a->pin(P_AMOUNT).connectTo(source, 0);
        b->pin(P_AMOUNT).connectTo(a, 0);
        c->pin(P_AMOUNT).connectTo(b, 0);
        // Every item is named by some action in a real session; all ids must keep their items.
        std::vector<const NodeItem*> tree;
        GraphEditing::collectOwnedTree(*scene, tree);
        for (const NodeItem* item : tree)
            UndoManager::registerItem(const_cast<NodeItem*>(item));
    }

    // Null when there is no group, so the steps u, m and l are valid in a sequence only while a
    // group exists.
    NodeGraph* group() const { return scene->findFirstGraph(GT_STANDARD); }

    // One step of the table: g group, u ungroup, m move the group, l move its first input
    // linker, U undo, R redo.
    void step(char what)
    {
        if (what == 'U' || what == 'R')
        {
            // Replay steps return before the transaction is opened below, since undo and redo are
            // not edits to be recorded.
            EXPECT_TRUE(what == 'U' ? UndoManager::undo() : UndoManager::redo());
            return;
        }
        UndoManager::beginTransaction(0);
        if (what == 'g')
        {
            // A and B are found by name at any depth at every step, because grouping, ungrouping
            // and replay put new objects in their place.
            NodeGraph* made = GraphEditing::groupItems(*scene, {named(*scene, "A"), named(*scene, "B")}, false);
            UndoManager::recordGrouped(made, 0);
        }
        else if (what == 'u')
        {
            UndoManager::recordUngrouped(group(), 0);
            GraphEditing::ungroup(*scene, group(), false, false, nullptr);
        }
        else
        {
            NodeItem* moved = what == 'm' ? static_cast<NodeItem*>(group()) : group()->inputLinkers().at(0);
            UndoManager::recordPositionChange(moved, 0);
            // Shifts the item by 10 along x, enough to make the snapshot differ from the state
            // before.
            moved->setPosition(Vec2f{moved->position().x + 10.0f, moved->position().y});
        }
        UndoManager::endTransaction(0);
    }

    // The oldest id that resolves to the item: what undo knows it by.
    static int32_t identity(const NodeItem* item)
    {
        // Object ids change with every re-creation, but the smallest id that resolves to an item
        // stays the same. An item first known as 12 and later re-created as 57 is still reported
        // as 12, so snapshots taken before and after a replay can be compared.
        int32_t id = item->id();
        for (int32_t other : UndoManager::idsMappedTo(item))
            id = std::min(id, other);
        return id;
    }

    // Items by identity, with their names, owners, what each pin reads or holds, and the places
    // of the items graphs hold.
    std::string snapshot() const
    {
        std::vector<const NodeItem*> tree;
        GraphEditing::collectOwnedTree(*scene, tree);
        std::vector<std::string> lines;
        for (const NodeItem* item : tree)
        {
            std::string line = std::to_string(identity(item)) + " '" + item->name() + "'";
            if (const NodeItem* owner = item->owner() != nullptr ? item->ownerItem() : nullptr)
                line += " in " + std::to_string(identity(owner));
            if (item->isNode())
            {
                const Node& node = static_cast<const Node&>(*item);
                for (uint32_t i = 0; i < node.pinCount(); ++i)
                {
                    const NodePin& pin = *const_cast<Node&>(node).pinByIndex(i);
                    if (const NodeItem* owned = pin.ownedItem())
                        line += " " + std::string(pin.name()) + " holds " + std::to_string(identity(owned));
                    else if (const NodeItem* read = pin.connectedItem())
                        line += " " + std::string(pin.name()) + " reads " + std::to_string(identity(read));
                }
            }
            // Value nodes held by pins are left out here: their place is not part of the state
            // being compared.
            if (item->owner() != nullptr && !item->owner()->isPin)
                line += " at " + std::to_string(item->position().x) + " " + std::to_string(item->position().y);
            lines.push_back(line);
        }
        // The order of the tree may change when items are re-created, so it must not count as a
        // difference.
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

TEST_F(GroupUndoTest, AnyChainOfGroupUngroupUndoAndRedoReturnsToEachEarlierState)
{
    const char* const sequences[] = {
        "guUU",        // the chain that lost the group step
        "guUURR",      // and forward again
        "guURUURR",    // back and forth over the ungroup
        "gmuUUURRR",   // an edit of the group between
        "gluUUURRR",   // an edit of a linker the group made
        "guUUgu",      // new edits after undoing
        "gUguUURRUU",  // a group undone before
        "guUURRgUUU",  // groups of groups' items
    };
    for (const char* sequence : sequences)
    {
        SCOPED_TRACE(sequence);
        restart();
        NodesTestLog log;
        // The states a linear history has passed through; undo and redo walk them.
        std::vector<std::string> states{snapshot()};
        // The index of the current state. For "guUU" the list grows to three states with the index
        // at 2; the two undos must then match states 1 and 0.
        size_t now = 0;
        for (const char* what = sequence; *what != '\0'; ++what)
        {
            SCOPED_TRACE(std::string(1, *what));
            step(*what);
            if (*what == 'U' || *what == 'R')
            {
                // Guards the table itself: an undo needs an earlier state and a redo a later one,
                // otherwise the index would leave the list.
                ASSERT_TRUE(*what == 'U' ? now > 0 : now + 1 < states.size());
                now = *what == 'U' ? now - 1 : now + 1;
                EXPECT_EQ(snapshot(), states[now]);
            }
            else
            {
                // A new edit drops the states that could have been redone, as the redo list does.
                // In "guUUgu" the index is back at 0 when the second g comes, so one state is kept
                // and the new one becomes number 1.
                states.resize(++now);
                states.push_back(snapshot());
            }
        }
        EXPECT_FALSE(log.contains("Item for undo action missing"));
    }
}

TEST_F(UndoManagerTest, DiscardDropsTheOpenTransaction)
{
    TestNode* value = node(*scene, TV_GREY, "value");
    UndoManager::beginTransaction(0);
    UndoManager::recordPositionChange(value, 0);
    UndoManager::endTransaction(0);
    UndoManager::beginTransaction(0);
    UndoManager::recordPositionChange(value, 0);
    // Drops the open transaction's entry and leaves the finished one before it in place, so a
    // single position entry remains.
    UndoManager::discardTransaction();
    EXPECT_FALSE(UndoManager::isInTransaction());
    EXPECT_EQ(kinds(UndoManager::undoEntries()), (std::vector<int32_t>{UNDO_POSITION}));
    // Returns the mode that was in force, to be handed back to restoreMode(). In between, undo()
    // does nothing although an entry is waiting, and the same call succeeds once the mode is
    // restored.
    EXPECT_EQ(UndoManager::suspend(), UNDO_IDLE);
    EXPECT_FALSE(UndoManager::undo());
    UndoManager::restoreMode(UNDO_IDLE);
    EXPECT_TRUE(UndoManager::undo());
}
} // namespace undoManagerTest
