/*
 * Checks that the null accessors and casting helpers log their line and return the shared
 * instance, and that the instances refuse work instead of acting on it. Most tests open a
 * NodesTestLog, which empties the collected lines and records new ones until it goes out of scope,
 * so it has to exist before the call whose line is expected. The null objects are shared by the
 * whole process, hence comparisons by address.
 */
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/IdNameRegistry.h"
#include "nodes/NullObjects.h"

namespace liveGraphTest
{
namespace
{

class NullObjectsTest : public LiveGraphTest
{
};

TEST_F(NullObjectsTest, AccessorsReportAndReturnTheirObject)
{
    NodesTestLog log;
    struct Case
    {
        const void* object;
        const void* expected;
        const char* line;
    };
    // The accessors run while this array is initialized, so all five lines are in the log before
    // the loop starts. The owner's expected pointer is cast to NodeItemOwner first, because a base
    // subobject can have another address than the whole graph once both become void pointers.
    const Case cases[] = {
        {&nullItem(), &NullNode::instance(), "Tried to access null item"},
        {&nullItemOwner(), static_cast<NodeItemOwner*>(&NullNodeGraph::instance()), "Tried to access null item owner"},
        {&nullNode(), &NullNode::instance(), "Tried to access null node"},
        {&nullNodeGraph(), &NullNodeGraph::instance(), "Tried to access null node graph"},
        {&nullNodePin(), &NullNodePin::instance(), "Tried to access null node pin"},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.object, test.expected) << test.line;
        EXPECT_TRUE(NodesTestLog::contains(test.line)) << test.line;
    }
    EXPECT_EQ(NullNode::instance().version(), 0);
    EXPECT_EQ(NullNodePin::instance().node(), &NullNode::instance());
    EXPECT_FALSE(nullItemOwner().isPin);
}

TEST_F(NullObjectsTest, AGraphUsedAsANodeFallsBackToTheNullNode)
{
    NodesTestLog log;
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node& asNodeItem = asNode(sub);
    EXPECT_EQ(&asNodeItem, &NullNode::instance());
    EXPECT_TRUE(NodesTestLog::contains("Tried to access null node"));
    // The fallback chains: a pin lookup on the null node logs the failed ID and yields the null
    // pin, so the caller still holds a usable reference.
    NodePin& pin = asNodeItem.pin(P_AMOUNT);
    EXPECT_EQ(&pin, &NullNodePin::instance());
    EXPECT_TRUE(NodesTestLog::contains("Tried to access pin via an invalid ID P_AMOUNT (6)"));
    // Cleared so that the next expectation can only be met by a line from evaluate.
    NodesTestLog::clear();
    asNodeItem.evaluate(false);
    EXPECT_TRUE(NodesTestLog::contains("We can't evaluate items of a different version (version 0)!"));
    // The reverse mismatches: a node taken as a graph, and a graph owner taken as a pin.
    EXPECT_EQ(&asGraph(node(*root, TV_FLOAT)), &NullNodeGraph::instance());
    EXPECT_EQ(&ownerAsPin(root.get()), &NullNodePin::instance());
}

TEST_F(NullObjectsTest, TheNullPinRefusesConnectionsAndKeepsWhatItOwns)
{
    NodePin& pin = NullNodePin::instance();
    TestNode* value = node(*root, TV_FLOAT, "value");
    EXPECT_FALSE(pin.canConnectTo(value, false));
    EXPECT_EQ(pin.createNode(TV_FLOAT, 0, "", false, true, {0, 0}), nullptr);
    // The replace overrides return null without touching the item, so value stays in root.
    EXPECT_EQ(pin.replaceItemWithNode(value, TV_FLOAT, false, false, false), nullptr);
    EXPECT_EQ(NullNodeGraph::instance().replaceItemWithGraph(value, GT_STANDARD, false, false), nullptr);
    EXPECT_EQ(NullNode::instance().createDynamicPin(PT_FLOAT, "x"), nullptr);
    NodesTestLog log;
    reportCantDestroyNullHandle();
    EXPECT_TRUE(NodesTestLog::contains("Can't destroy null handle"));
}

TEST_F(NullObjectsTest, PinLookupsReportInvalidIndicesAndNames)
{
    NodesTestLog log;
    TestNode* mixer = node(*root, TV_MIXER, "mixer");
    // Valid indices end at pinCount() - 1, so the count itself is the first invalid one; the mixer
    // has 6 pins, hence "index 6" in the line.
    EXPECT_EQ(&mixer->pinAt(mixer->pinCount()), &NullNodePin::instance());
    EXPECT_TRUE(NodesTestLog::contains("Tried to access pin via an invalid index 6"));
    EXPECT_EQ(mixer->pinByName("amount"), &mixer->pin(P_AMOUNT));
    // pinByName gives a pointer and pinNamed a reference, so an unknown name has to end at the
    // null pin here.
    EXPECT_EQ(&mixer->pinNamed("nothing"), &NullNodePin::instance());
    EXPECT_TRUE(NodesTestLog::contains("Tried to access null node pin"));
}

TEST_F(NullObjectsTest, ItemTypeNamesComeFromTheNodeOrGraphTypeAndNullIsTheNullNode)
{
    const IdNameRegistry& names = IdNameRegistry::instance();
    NodeGraph* sub = root->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    // A type of the node system itself: the catalogue's types are not linked into these tests.
    Node* input = linker(*root, false, PT_FLOAT, 0, "input");
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(names.itemTypeName(sub), "GT_STANDARD");
    EXPECT_STREQ(names.itemTypeName(input), "NT_IN_FLOAT");
    NodesTestLog log;
    // A null item is named after the null node's type, and the lookup logs the null access as
    // well.
    EXPECT_STREQ(names.itemTypeName(nullptr), names.nodeTypeName(NullNode::instance().type()));
    EXPECT_TRUE(NodesTestLog::contains("Tried to access null item"));
}
} // namespace
} // namespace liveGraphTest
