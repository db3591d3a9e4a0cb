/*
 * Builds small graphs under a root, provokes evaluation or edits, and compares per-node evaluation
 * counters, recorded observer events and log lines with what the push walk should give. Most tests
 * connect with mode 0, which evaluates nothing, then mark one node dirty and call evaluate on it,
 * so the counters show how far that single push travelled. Other tests cover renaming,
 * replacement, attribute edits by mode, deletion in the middle of a walk, and cyclic connections.
 * Observers are locals of the tests and are unregistered before they go out of scope.
 */
#include <utility>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NullObjects.h"

namespace liveGraphTest
{
namespace
{

class NodeItemTest : public LiveGraphTest
{
};

TEST_F(NodeItemTest, PushEvaluationPassesThroughLinkersOncePerNode)
{
    // value -> (input linker of sub) -> inner -> (output linker) -> outside; outside also reads
    // value directly, so it is reached on two paths.
    TestNode* value = node(*root, TV_FLOAT, "value");
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    Node* out = linker(*sub, true, PT_FLOAT, 10);
    TestNode* inner = node(*sub, TV_MIXER, "inner");
    TestNode* outside = node(*root, TV_MIXER, "outside");
    TestNode* passive = node(*root, TV_PASSIVE, "passive");
    in->pin(P_INPUT).connectTo(value, 0);
    inner->pin(P_AMOUNT).connectTo(in, 0);
    out->pin(P_INPUT).connectTo(inner, 0);
    outside->pin(P_AMOUNT).connectTo(out, 0);
    // Empties the texture pin. connectTo(nullptr) destroys an item the pin owns, or else just
    // leaves the source, and changes nothing on a pin that is already empty.
    outside->pin(P_TEXTURE).connectTo(nullptr, 0);
    passive->pin(P_AMOUNT).connectTo(value, 0);
    RecordingObserver observer;
    for (NodeItem* item : {static_cast<NodeItem*>(value), static_cast<NodeItem*>(in), static_cast<NodeItem*>(out),
                           static_cast<NodeItem*>(inner), static_cast<NodeItem*>(outside), static_cast<NodeItem*>(sub)})
        changes().observe(item, &observer, ITEM_VALUE_CHANGED, nullptr);

    // The value is written straight into the container instead of through setAttrValue, so nothing
    // evaluates before the explicit call below and the counters start from 0.
    value->attributes().valueById(A_VALUE).setFloat(0.9f);
    value->attributes().noteWrite(value->attributes().valueById(A_VALUE));
    value->evaluate(false);
    EXPECT_EQ(value->evaluations, 1);
    EXPECT_EQ(inner->evaluations, 1);
    EXPECT_EQ(outside->evaluations, 1);
    EXPECT_EQ(passive->evaluations, 0) << "a type without evaluatesPins is not pushed";
    // outside reads value directly, yet it is expected after inner: what reaches it through the
    // output linker is not current until inner has run.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"ITEM_VALUE_CHANGED value", "ITEM_VALUE_CHANGED inner",
                                                         "ITEM_VALUE_CHANGED outside"}))
        << "linkers pass evaluation on silently and the graph is never evaluated from inside";
    // The change manager holds the observer's address, so it has to be taken out before the local
    // dies.
    changes().stopObserving(&observer);

    // Without changes nothing is evaluated again.
    value->evaluate(false);
    // The first call used up the change, so the count stays at 1 although evaluate was called
    // directly on the node.
    EXPECT_EQ(value->evaluations, 1);
}

TEST_F(NodeItemTest, TwoPinsOnOneNodeEvaluateItOnce)
{
    TestNode* value = node(*root, TV_RGB, "value");
    TestNode* reader = node(*root, TV_MIXER, "reader");
    // value gets three destinations: the texture pins of reader and second, and between them an
    // input linker that feeds nothing. The walk has to come back from that dead end and still
    // reach both mixers.
    reader->pin(P_TEXTURE).connectTo(value, 0);
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_TEXTURE, 0);
    in->pin(P_INPUT).connectTo(value, 0);
    TestNode* second = node(*root, TV_MIXER, "second");
    second->pin(P_TEXTURE).connectTo(value, 0);
    // Raising the flag is enough to make the node count as changed; no attribute value has to
    // differ.
    value->attributes().anyDirty = true;
    value->evaluate(false);
    EXPECT_EQ(reader->evaluations, 1);
    EXPECT_EQ(second->evaluations, 1);
}

TEST_F(NodeItemTest, ItemsOfAnotherVersionAreNeverEvaluated)
{
    NodesTestLog log;
    // A graph without an owner, made at version 0. An owned item takes its version from its owner,
    // so old carries 0 too, and evaluate refuses it with a log line instead of running its step.
    NodeGraph older(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "older", 0);
    TestNode* old = node(older, TV_FLOAT, "old");
    EXPECT_EQ(old->version(), 0);
    old->attributes().anyDirty = true;
    old->evaluate(true);
    EXPECT_EQ(old->evaluations, 0);
    EXPECT_TRUE(NodesTestLog::contains("We can't evaluate items of a different version (version 0)!"));
}

TEST_F(NodeItemTest, RenamingALinkerAnnouncesTheLinkerOrderFirst)
{
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0, "in");
    RecordingObserver observer;
    // One recorder watches both the graph and the linker, so its list shows the order in which the
    // two events are delivered. Both entries carry the new name, so the name is already stored
    // when the first event arrives.
    changes().observe(sub, &observer, 0x1FF, nullptr);
    changes().observe(in, &observer, 0x1FF, nullptr);
    in->setName("renamed");
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"LINKER_ORDER_CHANGED renamed", "ITEM_NAME_CHANGED renamed"}));
    changes().stopObserving(&observer);
}

TEST_F(NodeItemTest, SmallItemState)
{
    TestNode* a = node(*root, TV_FLOAT, "");
    TestNode* b = node(*root, TV_FLOAT, "");
    // An empty name at creation is replaced by the display name of the type, as the graph further
    // down shows with "Node graph".
    EXPECT_EQ(a->name(), "Float value");
    EXPECT_GT(b->id(), a->id());
    a->setName("FLOAT VALUE");
    // The comparison with the default name ignores case but needs the whole text: one more letter,
    // as in "Float values", makes it a name of its own.
    EXPECT_TRUE(a->hasDefaultName());
    a->setName("Float values");
    EXPECT_FALSE(a->hasDefaultName());
    // The state has three bits, so 9 (binary 1001) is masked with 7 and reads back as 1.
    a->setCollapseState(9);
    EXPECT_EQ(a->collapseState(), 1);
    EXPECT_TRUE(a->isNode());
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "", false, {0, 0});
    Node* out = linker(*sub, true, PT_FLOAT, 0);
    // 7 shifted left by 3 gives 0x38 and fills the whole field, right below the linker bits 64 and
    // 128. A wider mask would change the linker kind.
    out->setCollapseState(7);
    EXPECT_TRUE(out->isOutputLinker()) << "the collapse state leaves the kind alone";
    EXPECT_EQ(sub->name(), "Node graph");
}

TEST_F(NodeItemTest, LinkersCannotBeReplaced)
{
    NodesTestLog log;
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    EXPECT_EQ(in->replaceWithNode(TV_FLOAT, false, false, false), nullptr);
    EXPECT_TRUE(NodesTestLog::contains("Linker nodes can't be replaced."));
    TestNode* value = node(*root, TV_FLOAT, "value");
    // Asking for the type the node already has gives back the same node, so pointers to it stay
    // valid.
    EXPECT_EQ(value->replaceWithNode(TV_FLOAT, false, false, false), value);
}

TEST_F(NodeItemTest, AttributeEditsEvaluateByMode)
{
    TestNode* value = node(*root, TV_FLOAT, "value");
    AttributeInfo info = AttributeInfo::makeFloat3(A_VALUE, "", {0.7f, 0.7f, 0.7f});
    AttributeValue replacement(&info);
    // Mode 0 stores the value and stops there: the new 0.7 can be read at once while the node's
    // step has not run.
    value->setAttrValue(A_VALUE, replacement, 0);
    EXPECT_EQ(value->evaluations, 0);
    EXPECT_FLOAT_EQ(value->attributes().valueById(A_VALUE).getFloat(), 0.7f);
    // The same value is set once more, yet mode 3 runs the step and the count goes from 0 to 1.
    value->setAttrValue(A_VALUE, replacement, 3);
    EXPECT_EQ(value->evaluations, 1);
    NodesTestLog log;
    // The float node has no such attribute. The edit ends in a log line, not in a new attribute.
    value->setAttrValue(A_TRANSFORM, replacement, 0);
    EXPECT_TRUE(NodesTestLog::contains("Tried to access attribute via invalid ID"));
}

TEST_F(NodeItemTest, AHundredThousandLinkedNodesEvaluateWithoutDeepRecursion)
{
    constexpr int count = 100000;
    std::vector<TestNode*> chain{node(*root, TV_MIXER, "first", {0, 0}, false)};
    for (int i = 1; i < count; ++i)
    {
        TestNode* next = node(*root, TV_MIXER, "", {0, 0}, false);
        next->pin(P_AMOUNT).connectTo(chain.back(), 0);
        chain.push_back(next);
    }
    // connectTo marked the reading pins as changed while the chain was built. With those marks
    // cleared, a node far down can run only because the change at the front was handed on from
    // node to node.
    for (TestNode* item : chain)
        item->clearPinChanges();
    chain.front()->attributes().anyDirty = true;
    chain.front()->evaluate(false);
    EXPECT_EQ(chain.back()->evaluations, 1);
    EXPECT_EQ(chain[count / 2]->evaluations, 1);
    // The chain is still linked here, so taking the items down has to cope with the same length as
    // the walk did.
    root->clear(false);
}

// When the watched item announces its new value, deletes an item of the root graph once.
class DeletingObserver : public NodeItemObserver
{
public:
    NodeGraph* graph = nullptr;
    // Null once the deletion has been done.
    NodeItem* victim = nullptr;

    void notify(const ChangeEvent& event, void*) override
    {
        // victim is cleared before destroyItem runs. Destroying an item can evaluate its readers
        // and announce values again, and a nested call must find null here or it would delete the
        // same item twice.
        if (event.type == ITEM_VALUE_CHANGED && victim != nullptr)
            graph->destroyItem(std::exchange(victim, nullptr), false);
    }
};

// value feeds first and second; first feeds third. An observer of one item's value change
// deletes an item the walk holds: the item itself, a reader not yet reached, or a reader further
// up the walk. The walk goes on with what is left, clean under AddressSanitizer.
TEST_F(NodeItemTest, AnObserverDeletingItemsOfTheWalkLeavesTheRestEvaluated)
{
    // The names serve as indices into nodes below, so their order has to match the order in that
    // array.
    enum Name { value, first, second, third };
    struct Case
    {
        const char* what;
        Name watched, deleted;
        // Expected counts. A count for the deleted item is not compared, because its entry in
        // nodes is null by then: the 0 for second in the middle case is such a placeholder.
        int secondEvaluations, thirdEvaluations;
    };
    const Case cases[] = {
        {"the evaluated item itself: its readers evaluate once, as it lets them go", value, value, 1, 1},
        {"a reader the walk has collected but not reached", first, second, 0, 1},
        {"a reader further up the walk, whose reader is being evaluated", third, first, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestNode* nodes[] = {node(*root, TV_FLOAT, "value"), node(*root, TV_MIXER, "first"),
                             node(*root, TV_MIXER, "second"), node(*root, TV_MIXER, "third")};
        nodes[first]->pin(P_AMOUNT).connectTo(nodes[value], 0);
        nodes[second]->pin(P_AMOUNT).connectTo(nodes[value], 0);
        nodes[third]->pin(P_AMOUNT).connectTo(nodes[first], 0);
        for (TestNode* item : nodes)
            item->clearPinChanges();
        DeletingObserver observer;
        observer.graph = root.get();
        observer.victim = nodes[c.deleted];
        changes().observe(nodes[c.watched], &observer, ITEM_VALUE_CHANGED, nullptr);
        // The entry is cleared beforehand, while the observer keeps the address, so the checks
        // after the walk skip the dead item. Where the watched item deletes itself, its entry has
        // to stay, as evaluate is called through it; that item is value, which is not read again
        // afterwards.
        if (c.deleted != c.watched)
            nodes[c.deleted] = nullptr;
        nodes[value]->attributes().anyDirty = true;
        nodes[value]->evaluate(true);
        if (nodes[second] != nullptr)
            EXPECT_EQ(nodes[second]->evaluations, c.secondEvaluations);
        if (nodes[third] != nullptr)
            EXPECT_EQ(nodes[third]->evaluations, c.thirdEvaluations);
        changes().stopObserving(&observer);
        // The next case starts with an empty root, without this case's nodes.
        root->clear(false);
    }
}

TEST_F(NodeItemTest, ACyclicGraphNeitherHangsNorCrashesAnyWalk)
{
    NodesTestLog log;
    // a -> b -> c -> a, closed by bypassing the check as a scene reader would; then also a
    // loop of linkers through a sub-graph.
    TestNode* a = node(*root, TV_MIXER, "a", {0, 0}, false);
    TestNode* b = node(*root, TV_MIXER, "b", {0, 0}, false);
    TestNode* c = node(*root, TV_MIXER, "c", {0, 0}, false);
    b->pin(P_AMOUNT).connectTo(a, 0);
    c->pin(P_AMOUNT).connectTo(b, 0);
    // The check refuses the closing connection, but connectTo asks canConnectTo without the cycle
    // check, so the next call makes it all the same.
    ASSERT_FALSE(a->pin(P_AMOUNT).canConnectTo(c, true));
    a->pin(P_AMOUNT).connectTo(c, 0);
    ASSERT_EQ(a->pin(P_AMOUNT).connectedItem(), c);

    const auto [in1, out1, in2, out2] = linkerLoop(*root);
    ASSERT_EQ(in1->pin(P_INPUT).connectedItem(), out2);
    Node* out = out1;
    TestNode* reader = node(*root, TV_MIXER, "reader", {0, 0}, false);
    reader->pin(P_AMOUNT).connectTo(out, 0);

    a->attributes().anyDirty = true;
    a->evaluate(true);
    EXPECT_EQ(a->evaluations, 1);
    EXPECT_EQ(c->evaluations, 1);
    EXPECT_TRUE(NodesTestLog::contains("cycle"));

    std::set<NodeItem*, ItemIdLess> tree;
    // Starting at a, the walk collects a, b and c and stops when it comes round to a again.
    NodeGraph::collectItemTree(a, tree);
    EXPECT_EQ(tree.size(), 3u);
    NodeGraph::Levels levels;
    root->evaluationLevels(levels);
    root->outputDistanceLevels(levels);
    root->evaluateItems(4, nullptr);
    // The reader's source is a loop of linkers with no real node in it, so following it gives
    // null.
    EXPECT_EQ(reader->pin(P_AMOUNT).inputNode(), nullptr);
    EXPECT_FALSE(b->pin(P_AMOUNT).canConnectTo(c, true));
    NodeItem* reached = nullptr;
    RecordingObserver observer;
    changes().observeThroughLinkers(out1, reached, &observer, 1, nullptr, &observer, 1, nullptr);
    EXPECT_EQ(reached, nullptr);
    // Only has to return; the value read is of no interest.
    in1->pin(P_INPUT).readFloat();
    // Reset, because the earlier walks may have run the node already; the 1 expected below then
    // belongs to the push from in1 alone.
    reader->evaluations = 0;
    in1->evaluate(false);
    EXPECT_EQ(reader->evaluations, 1);
    changes().stopObserving(&observer);
}
size_t evaluationCycleLines()
{
    // Counts all lines gathered so far, so the result grows from one evaluation to the next within
    // the same log.
    const auto& lines = NodesTestLog::lines();
    return size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Evaluation met a cycle") != std::string::npos;
    }));
}

TEST_F(NodeItemTest, OnlyACycleOfConnectionsIsReportedNotAReEntry)
{
    // A node whose evaluation writes its own input re-enters evaluation through the value node;
    // it is met evaluating further up the call chain, which is no cycle of the graph.
    auto writeOwnInput = [](TestNode& self) { self.pin(P_AMOUNT).writeFloat(0.75f, 3); };
    struct EvaluationCase
    {
        const char* what;
        bool feedsItself;
        bool writesOwnInput;
        size_t cycleLines;
    };
    const EvaluationCase cases[] = {
        {"writes its own input", false, true, 0},
        {"feeds itself", true, false, 1},
        {"feeds itself and writes its own input", true, true, 1},
    };
    for (const EvaluationCase& c : cases)
    {
        NodesTestLog log;
        TestNode* mixer = node(*root, TV_MIXER, c.what);
        // Mode 0 joins the node to itself without evaluating; the loop is first met by the
        // evaluate call below.
        if (c.feedsItself)
            mixer->pin(P_AMOUNT).connectTo(mixer, 0);
        if (c.writesOwnInput)
            mixer->duringEvaluation = writeOwnInput;
        mixer->attributes().anyDirty = true;
        mixer->evaluate(false);
        // The nested evaluation caused by the write does not run the step a second time: the node
        // is already marked as evaluating.
        EXPECT_EQ(mixer->evaluations, 1) << c.what;
        EXPECT_EQ(evaluationCycleLines(), c.cycleLines) << c.what;
        if (c.writesOwnInput)
        {
            EXPECT_FLOAT_EQ(mixer->pin(P_AMOUNT).readFloat(), 0.75f) << c.what;
        }
        // The mark must be gone once evaluate returns, on the re-entrant path as well.
        EXPECT_FALSE(mixer->isEvaluating()) << c.what;
    }

    // A chain that feeds its own start is reported once, on every evaluation that meets it.
    NodesTestLog log;
    TestNode* a = node(*root, TV_MIXER, "a");
    TestNode* b = node(*root, TV_MIXER, "b");
    b->pin(P_AMOUNT).connectTo(a, 0);
    a->pin(P_AMOUNT).connectTo(b, 0);
    // One log spans both rounds, so the total has to be 1 after the first and 2 after the second:
    // each evaluation reports the loop once, though it holds two nodes.
    for (size_t round = 1; round <= 2; ++round)
    {
        a->attributes().anyDirty = true;
        a->evaluate(false);
        EXPECT_EQ(evaluationCycleLines(), round);
    }
}
} // namespace
} // namespace liveGraphTest
