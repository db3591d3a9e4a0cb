// The node interface on catalogue types: creation with default inputs, the three pin
// addressings and their missing-pin answers, connections with the cycle test (also through
// sub-graphs and copies into pins), owned items and destinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/ApiItemAccess.h"
#include "api/ApiItemTestSupport.h"
#include "api/zizuza.h"
#include "base/LogFlags.h"
#include "nodes/NodeItem.h"

namespace apiNodeTest
{
using namespace Zizuza;

class ApiNodeTest : public apiItemTest::ApiItemTest
{
protected:
    ApiNode* nullNode = nullptr;

    ApiNode* make(NodeType type, bool configurePins = false, ApiNodeGraph* graph = nullptr)
    {
        return ApiNode::create(type, graph ? *graph : *root, configurePins);
    }
};

TEST_F(ApiNodeTest, CreateWithConfigurePinsGivesEveryPinItsDefaultNode)
{
    ApiNode* built = make(NT_MAT_DIFFUSE, true);
    ApiNode* bare = make(NT_MAT_DIFFUSE, false);
    ASSERT_NE(nullptr, built);
    ASSERT_EQ(NT_MAT_DIFFUSE, built->type());
    EXPECT_EQ(NT_MAT_DIFFUSE, built->info()->type);
    int defaults = 0;
    for (unsigned int i = 0; i < built->pinCount(); ++i)
    {
        const NodeType wanted = built->pinInfoIx(i)->defaultNodeType;
        ApiNode* input = built->connectedNodeIx(i);
        if (wanted != NT_UNKNOWN)
        {
            ++defaults;
            ASSERT_NE(nullptr, input) << built->pinNameIx(i);
            EXPECT_EQ(wanted, input->type());
            EXPECT_EQ(input, built->ownedItemIx(i));
        }
        EXPECT_EQ(nullptr, bare->connectedNodeIx(i)) << bare->pinNameIx(i);
    }
    EXPECT_GT(defaults, 0);
    // Filling the empty pins afterwards gives the same defaults.
    bare->configureEmptyPins();
    EXPECT_EQ(built->connectedNode(P_DIFFUSE)->type(), bare->connectedNode(P_DIFFUSE)->type());
}

// The interface takes no position: what it makes sits at the origin without a place of its own
// (the node graph window places it) until the client gives it one.
TEST_F(ApiNodeTest, NodesAndGraphsMadeThroughTheInterfaceHaveNoPlaceUntilTheClientGivesOne)
{
    ApiNode* node = make(NT_TEX_RGB);
    ApiNodeGraph* graph = ApiNodeGraph::create(GT_STANDARD, *root);
    ASSERT_TRUE(node != nullptr && graph != nullptr);
    for (ApiItem* made : std::initializer_list<ApiItem*>{node, graph})
    {
        EXPECT_EQ(made->position().x, 0.0f);
        EXPECT_EQ(made->position().y, 0.0f);
        EXPECT_FALSE(apiItemAccess::itemPointer(made)->hasPlace());
    }
    node->setPosition({0.0f, 0.0f});
    EXPECT_TRUE(apiItemAccess::itemPointer(node)->hasPlace()) << "the origin, chosen";
    EXPECT_FALSE(apiItemAccess::itemPointer(graph)->hasPlace());
}

TEST_F(ApiNodeTest, CreateRefusesInternalAndUnknownTypes)
{
    struct Case
    {
        int type;
        const char* line;
    };
    const Case cases[] = {
        {NT_LOCAL_APP_PREFS, "Cannot create node of type NT_LOCAL_APP_PREFS (55), because it's internal to Zizuza"},
        {12345, "Cannot create node of type  (12345), because it's internal to Zizuza"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        EXPECT_EQ(nullptr, make(NodeType(c.type))) << c.type;
        EXPECT_TRUE(logged(c.line)) << c.line;
    }
    ApiItemArray items;
    root->getOwnedItems(items);
    EXPECT_EQ(0u, items.size());
}

TEST_F(ApiNodeTest, PinsAreFoundByIdNameAndIndexStaticPinsFirst)
{
    ApiNode* mesh = make(NT_GEO_MESH);
    const unsigned int staticCount = unsigned(mesh->staticPinCount());
    ASSERT_TRUE(mesh->addDynamicPinForLoading(PT_MATERIAL, "floor"));
    ASSERT_TRUE(mesh->addDynamicPinForLoading(PT_MATERIAL, "floor"));
    EXPECT_FALSE(make(NT_MAT_DIFFUSE)->addDynamicPinForLoading(PT_MATERIAL, "floor"));
    ASSERT_EQ(2u, mesh->dynPinCount());
    ASSERT_EQ(staticCount + 2, mesh->pinCount());

    unsigned int index = 99;
    EXPECT_TRUE(mesh->findPin("floor", index));
    EXPECT_EQ(staticCount, index);
    EXPECT_STREQ("floor", mesh->pinNameIx(staticCount));
    EXPECT_STREQ("floor_2", mesh->pinNameIx(staticCount + 1));
    EXPECT_TRUE(mesh->hasPin("floor_2"));
    EXPECT_TRUE(mesh->hasPinIx(staticCount + 1));
    EXPECT_FALSE(mesh->hasPinIx(staticCount + 2));
    // A dynamic pin's record carries the material pin id, which addresses static pins only.
    const PinId dynamicId = mesh->pinIdIx(staticCount);
    EXPECT_EQ(PT_MATERIAL, mesh->pinType("floor"));
    EXPECT_EQ(mesh->hasPin(dynamicId), mesh->findPin(dynamicId, index) && index < staticCount);

    ApiNode* diffuse = make(NT_MAT_DIFFUSE);
    unsigned int diffuseIndex = 0;
    ASSERT_TRUE(diffuse->findPin(P_DIFFUSE, diffuseIndex));
    const char* name = diffuse->pinName(P_DIFFUSE);
    EXPECT_EQ(P_DIFFUSE, diffuse->pinId(name));
    EXPECT_EQ(P_DIFFUSE, diffuse->pinIdIx(diffuseIndex));
    EXPECT_STREQ(diffuse->pinLabel(P_DIFFUSE), diffuse->pinLabelIx(diffuseIndex));
    EXPECT_EQ(diffuse->pinInfo(name), diffuse->pinInfoIx(diffuseIndex));
    EXPECT_EQ(PT_TEXTURE, diffuse->pinTypeIx(diffuseIndex));
    EXPECT_TRUE(lines().empty()) << lines().front();
}

TEST_F(ApiNodeTest, MissingPinsAnswerAsTheNullPinAfterTheirLines)
{
    ApiNode* diffuse = make(NT_MAT_DIFFUSE);
    const unsigned int missing = diffuse->pinCount();
    LogFlags::apiNodeSystem = 1;
    EXPECT_EQ(P_UNKNOWN, diffuse->pinIdIx(missing));
    const std::vector<std::string> expected = {
        describe(diffuse) + " doesn't have a pin [" + std::to_string(missing) + "]",
        "Tried to access pin via an invalid index " + std::to_string(missing),
        "Tried to access null node pin",
    };
    EXPECT_EQ(expected, lines());
    LogFlags::apiNodeSystem = 0;

    struct Case
    {
        const char* what;
        std::string answer;
    };
    const Case cases[] = {
        {"label by id", diffuse->pinLabel(P_MATERIAL1)},
        {"name by index", diffuse->pinNameIx(missing)},
        {"label by name", diffuse->pinLabel("nothing")},
    };
    EXPECT_EQ("", cases[0].answer);
    EXPECT_EQ("unknown", cases[1].answer);
    EXPECT_EQ("", cases[2].answer);
    EXPECT_EQ(PT_UNKNOWN, diffuse->pinType("nothing"));
    EXPECT_EQ(nullptr, diffuse->connectedNode("nothing"));
    unsigned int index = 7;
    EXPECT_FALSE(diffuse->findPin(P_MATERIAL1, index));
    EXPECT_EQ(7u, index);
    EXPECT_FALSE(diffuse->hasPin(static_cast<const char*>(nullptr)));
}

TEST_F(ApiNodeTest, NullHandlesBehaveAsANodeWithoutPins)
{
    ApiNode* volatile none = nullNode;
    EXPECT_EQ(0u, none->pinCount());
    EXPECT_FALSE(none->hasPinIx(0));
    EXPECT_EQ(NT_UNKNOWN, none->type());
    ASSERT_NE(nullptr, none->info());
    EXPECT_EQ(NT_UNKNOWN, none->info()->type);
    EXPECT_FALSE(none->addDynamicPinForLoading(PT_MATERIAL, "x"));
    none->configureEmptyPins();
    EXPECT_EQ(nullptr, none->createInternal(P_DIFFUSE, NT_TEX_RGB, true, true));
    EXPECT_EQ(0.0f, none->getPinFloat(P_DIFFUSE));
    ApiNodeArray nodes;
    const char** names = reinterpret_cast<const char**>(&nodes);
    none->destinationNodes(nodes, names);
    EXPECT_EQ(0u, nodes.size());
    EXPECT_EQ(nullptr, names);
    EXPECT_TRUE(logged("Tried to access null node"));
}

TEST_F(ApiNodeTest, CycleTestRefusesSelfFeedsAndChains)
{
    ApiNode* a = make(NT_TEX_MIX);
    ApiNode* b = make(NT_TEX_MIX);
    ApiNode* c = make(NT_TEX_MIX);
    b->connectTo(P_TEXTURE1, a, true, true);
    c->connectTo(P_TEXTURE1, b, true, true);
    ASSERT_EQ(b, c->connectedNode(P_TEXTURE1));
    log.clear();

    EXPECT_FALSE(a->canConnectTo(P_TEXTURE2, c, true));
    EXPECT_TRUE(a->canConnectTo(P_TEXTURE2, c, false));
    EXPECT_TRUE(a->canConnectTo(P_TEXTURE2, nullptr, true));
    a->connectTo(P_TEXTURE2, c, true, true);
    EXPECT_EQ(nullptr, a->connectedNode(P_TEXTURE2));
    const std::string cycleLine = "Could not connect " + describe(c) + " with " + describe(a) +
                                  ", because the connection would creates a node cycle";
    EXPECT_EQ(std::vector<std::string>{cycleLine}, lines());

    // A node feeding itself is refused with the test, accepted by the node system without it.
    a->connectToIx(0, a, false, true);
    EXPECT_EQ(nullptr, a->connectedNodeIx(0));
    a->connectTo(P_TEXTURE1, a, false, false);
    EXPECT_EQ(a, a->connectedNode(P_TEXTURE1));
    // A null source disconnects, also with the test.
    a->connectTo("texture1", nullptr, true, true);
    EXPECT_EQ(nullptr, a->connectedNode(P_TEXTURE1));
}

TEST_F(ApiNodeTest, ASubGraphIsOneBlockForTheCycleTest)
{
    // a feeds the graph's input, the graph's output feeds b; inside, x does not even join them.
    ApiNodeGraph* group = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNode* in = make(NT_IN_TEXTURE, false, group);
    ApiNode* out = make(NT_OUT_TEXTURE, false, group);
    ApiNode* x = make(NT_TEX_MIX, false, group);
    x->connectTo(P_TEXTURE1, in, false, true);
    ApiNode* a = make(NT_TEX_MIX);
    ApiNode* b = make(NT_TEX_MIX);
    in->connectToIx(0, a, false, true);
    b->connectTo(P_TEXTURE1, out, false, true);
    ASSERT_EQ(a, in->connectedNodeIx(0));
    ASSERT_EQ(out, b->connectedNode(P_TEXTURE1));
    log.clear();

    EXPECT_FALSE(a->canConnectTo(P_TEXTURE2, b, true));
    a->connectTo(P_TEXTURE2, b, false, true);
    EXPECT_EQ(nullptr, a->connectedNode(P_TEXTURE2));
    EXPECT_TRUE(logged("Could not connect " + describe(b) + " with " + describe(a) +
                       ", because the connection would creates a node cycle"));
}

TEST_F(ApiNodeTest, ACycleMadeWithoutTheTestIsSeenFromInsideTheSubGraph)
{
    // Made without the test: b reads the graph's output and feeds its input. Inside, x reads the
    // input; feeding x to the output closes b -> input -> x -> output -> b.
    ApiNodeGraph* group = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNode* in = make(NT_IN_TEXTURE, false, group);
    ApiNode* out = make(NT_OUT_TEXTURE, false, group);
    ApiNode* x = make(NT_TEX_MIX, false, group);
    ApiNode* b = make(NT_TEX_MIX);
    b->connectTo(P_TEXTURE1, out, false, false);
    in->connectToIx(0, b, false, false);
    x->connectTo(P_TEXTURE1, in, false, true);
    ASSERT_EQ(b, in->connectedNodeIx(0));
    ASSERT_EQ(in, x->connectedNode(P_TEXTURE1));
    log.clear();

    EXPECT_FALSE(out->canConnectToIx(0, x, true));
    out->connectToIx(0, x, false, true);
    EXPECT_EQ(nullptr, out->connectedNodeIx(0));
    EXPECT_TRUE(logged("because the connection would creates a node cycle"));
}

TEST_F(ApiNodeTest, CopiesIntoPinsDoNotCarryCycles)
{
    ApiNodeGraph* looped = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNode* self = make(NT_TEX_MIX, false, looped);
    make(NT_OUT_TEXTURE, false, looped)->connectToIx(0, self, false, true);
    self->connectTo(P_TEXTURE1, self, false, false);
    ApiNode* diffuse = make(NT_MAT_DIFFUSE);
    log.clear();

    EXPECT_EQ(nullptr, diffuse->copyFrom(P_DIFFUSE, looped, true));
    EXPECT_EQ(nullptr, diffuse->ownedItem(P_DIFFUSE));
    EXPECT_TRUE(logged("Could not connect " + describe(looped) + " with " + describe(diffuse)));

    self->connectTo(P_TEXTURE1, nullptr, false, false);
    ApiItem* copy = diffuse->copyFrom(P_DIFFUSE, looped, true);
    ASSERT_NE(nullptr, copy);
    ASSERT_TRUE(copy->isGraph());
    EXPECT_EQ(copy, diffuse->ownedItem(P_DIFFUSE));
    ApiNode* linker = diffuse->connectedNode(P_DIFFUSE);
    ASSERT_NE(nullptr, linker);
    EXPECT_TRUE(linker->isOutputLinker());
    EXPECT_EQ(NT_TEX_MIX, diffuse->inputNode(P_DIFFUSE)->type());
    EXPECT_NE(self, diffuse->inputNode(P_DIFFUSE));
    // The item the pin owns is not copied onto itself.
    log.clear();
    EXPECT_EQ(nullptr, diffuse->copyFrom(P_DIFFUSE, copy, false));
    EXPECT_TRUE(logged("Tried to copy "));
    // A node of another output type does not fit.
    EXPECT_EQ(nullptr, diffuse->copyFrom(P_DIFFUSE, make(NT_FLOAT), false));
    EXPECT_EQ(copy, diffuse->ownedItem(P_DIFFUSE));
}

TEST_F(ApiNodeTest, CreateInternalReplacesTheOwnedNodeAndKeepsItsInputs)
{
    ApiNode* diffuse = make(NT_MAT_DIFFUSE);
    ApiNode* first = diffuse->createInternal(P_DIFFUSE, NT_TEX_MIX, true, true);
    ASSERT_NE(nullptr, first);
    ApiNode* amount = first->createInternal(P_AMOUNT, NT_TEX_FLOAT, false, false);
    ASSERT_NE(nullptr, amount);
    amount->set(A_VALUE, 0.25f, true);
    // A connection of the old node to itself must not survive into the new one.
    first->connectTo(P_TEXTURE2, first, false, false);
    ASSERT_EQ(first, first->connectedNode(P_TEXTURE2));

    ApiNode* second = diffuse->createInternal(P_DIFFUSE, NT_TEX_MIX, true, true);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second, diffuse->ownedItem(P_DIFFUSE));
    ApiItem* amountCopy = second->ownedItem(P_AMOUNT);
    ASSERT_NE(nullptr, amountCopy);
    EXPECT_EQ(0.25f, amountCopy->getFloat(A_VALUE));
    EXPECT_EQ(nullptr, second->connectedNode(P_TEXTURE2));

    // Types that do not fit the pin, and internal graph types, are refused.
    EXPECT_EQ(nullptr, diffuse->createInternal(P_DIFFUSE, NT_MAT_GLOSSY, true, true));
    EXPECT_EQ(nullptr, diffuse->createInternal(P_DIFFUSE, GT_APP_SETTINGS, true));
    EXPECT_EQ(second, diffuse->ownedItem(P_DIFFUSE));
    ApiNodeGraph* graph = diffuse->createInternal(P_DIFFUSE, GT_STANDARD, true);
    ASSERT_NE(nullptr, graph);
    EXPECT_EQ(graph, diffuse->ownedItem(P_DIFFUSE));
    EXPECT_EQ(nullptr, diffuse->connectedNode(P_DIFFUSE));
}

TEST_F(ApiNodeTest, DestinationsNameTheFedPinsInOneSharedArray)
{
    ApiNode* value = make(NT_TEX_FLOAT);
    ApiNode* mix = make(NT_TEX_MIX);
    mix->connectTo(P_TEXTURE1, value, false, true);
    mix->connectTo(P_TEXTURE2, value, false, true);
    ApiNodeArray nodes;
    const char** names = nullptr;
    value->destinationNodes(nodes, names);
    ASSERT_EQ(2u, nodes.size());
    EXPECT_EQ(mix, nodes.get(0));
    EXPECT_EQ(mix, nodes.get(1));
    std::vector<std::string> fed{names[0], names[1]};
    std::sort(fed.begin(), fed.end());
    EXPECT_EQ((std::vector<std::string>{"texture1", "texture2"}), fed);

    const char** later = nullptr;
    mix->destinationNodes(nodes, later);
    EXPECT_EQ(0u, nodes.size());
    EXPECT_EQ(nullptr, later);
}

TEST_F(ApiNodeTest, InputNodeFollowsLinkersToTheFeedingNode)
{
    ApiNodeGraph* group = ApiNodeGraph::create(GT_STANDARD, *root);
    ApiNode* in = make(NT_IN_TEXTURE, false, group);
    ApiNode* reader = make(NT_TEX_MIX, false, group);
    reader->connectTo(P_TEXTURE1, in, false, true);
    EXPECT_EQ(in, reader->connectedNode(P_TEXTURE1));
    EXPECT_EQ(nullptr, reader->inputNode(P_TEXTURE1));
    ApiNode* source = make(NT_TEX_RGB);
    in->connectToIx(0, source, false, true);
    EXPECT_EQ(source, reader->inputNode(P_TEXTURE1));
}
} // namespace apiNodeTest
