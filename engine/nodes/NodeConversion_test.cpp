#include "nodes/NodeConversion.h"

#include "nodes/DynamicPins.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePinInfo.h"
#include "nodes/RootNodeGraph.h"
#include "nodes/TestNodeTypeIds.h"

namespace nodeConversionTest
{
using namespace liveGraphTest;

constexpr NodeType TC_CONSUMER = NodeType(testNodeTypeIds::CONVERSION_CONSUMER);
constexpr NodeType TC_STUBBORN = NodeType(testNodeTypeIds::CONVERSION_STUBBORN);
constexpr uint32_t oldVersion = 2100000;

// Reads a float through P_AMOUNT in old versions and a texture through P_TEXTURE in the
// current one; the upgrade carries the input over.
class ConvertingNode : public Node
{
public:
    static inline int lastOldPinCount = -1;

    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                        bool configurePins, Vec2f position)
    {
        return new ConvertingNode(info, owner, name, configurePins, position);
    }

    void upgradeFromVersion(int32_t, const AttributeContainer&, const NodePinArray& oldPins,
                            ConversionContext& context) override
    {
        lastOldPinCount = int(oldPins.count());
        for (uint32_t i = 0; i < oldPins.count(); ++i)
            if (oldPins[i].id() == P_AMOUNT)
                retypeInputChain(const_cast<NodePin&>(oldPins[i]), pin(P_TEXTURE), PT_TEXTURE, TV_RGB,
                                 [](const NodePin& reader) { return reader.node()->type() != TC_STUBBORN; },
                                 context);
    }
};

struct ConversionTypes
{
    FloatRangeInfo range;
    IntRangeInfo power;
    std::vector<NodePinInfo> consumerPins;
    std::vector<NodePinInfo> stubbornPins;
    std::unique_ptr<NodeInfo> consumer;
    std::unique_ptr<NodeInfo> stubborn;

    ConversionTypes()
    {
        range.setVec3(0, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
        power.setVec3(2, 2, 2, 0, 10, 0, 0, 10);
        consumerPins.push_back(NodePinInfo::makeIntPin(P_POWER, "Power", "", TV_INT, power));
        consumerPins.push_back(NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "", TV_FLOAT, range, 0, 2250000));
        consumerPins.push_back(NodePinInfo::makeTexturePin(P_TEXTURE, "Texture", "", false,
                                                           TexturePinDefault(0.2f, 0.3f, 0.4f), 2250000));
        stubbornPins.push_back(NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "", TV_FLOAT, range));
        consumer = std::make_unique<NodeInfo>(TC_CONSUMER, PT_FLOAT, "", "Consumer", 0, 0, &ConvertingNode::create,
                                              consumerPins.data(), uint32_t(consumerPins.size()), nullptr, 0);
        stubborn = std::make_unique<NodeInfo>(TC_STUBBORN, PT_FLOAT, "", "Stubborn", 0, 0, &ConvertingNode::create,
                                              stubbornPins.data(), uint32_t(stubbornPins.size()), nullptr, 0);
    }
};

class NodeConversionTest : public LiveGraphTest
{
protected:
    std::unique_ptr<RootNodeGraph> scene = std::make_unique<RootNodeGraph>();

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        static const ConversionTypes types;
        scene->init(oldVersion, false);
    }
    void TearDown() override
    {
        scene.reset();
        LiveGraphTest::TearDown();
    }

    static Node* converting(NodeGraph& graph, NodeType type, const std::string& name = "")
    {
        return graph.createNode(type, 0, name, false, true, {0, 0});
    }

    static std::vector<Node*> nodesOf(const NodeGraph& graph, NodeType type)
    {
        std::vector<Node*> out;
        graph.findNodes(type, out, false);
        return out;
    }
};

TEST_F(NodeConversionTest, RetypesAnInputThroughTwoLinkers)
{
    TestNode* source = node(*scene, TV_FLOAT, "source", {40, 50});
    NodeGraph* outer = scene->createGraph(GT_STANDARD, 0, "outer", false, {0, 0});
    Node* outerIn = linker(*outer, false, PT_FLOAT, 7, "outerIn");
    outerIn->pin(P_INPUT).connectTo(source, 0);
    NodeGraph* inner = outer->createGraph(GT_STANDARD, 0, "inner", false, {0, 0});
    Node* innerIn = linker(*inner, false, PT_FLOAT, 3);
    innerIn->pin(P_INPUT).connectTo(outerIn, 0);
    Node* consumer = converting(*inner, TC_CONSUMER, "consumer");
    consumer->pin(P_AMOUNT).connectTo(innerIn, 0);
    ASSERT_EQ(consumer->version(), int32_t(oldVersion));

    scene->convertAndEvaluate(false);

    EXPECT_EQ(consumer->version(), int32_t(currentEngineVersion));
    EXPECT_EQ(ConvertingNode::lastOldPinCount, 2);
    ASSERT_EQ(inner->inputLinkers().size(), 1u);
    Node* newInner = inner->inputLinkers()[0];
    EXPECT_EQ(newInner->type(), linkerType(false, PT_TEXTURE));
    EXPECT_EQ(newInner->name(), newInner->info().defaultName); // the old linker had its default name
    EXPECT_EQ(consumer->pin(P_TEXTURE).connectedItem(), newInner);
    ASSERT_EQ(outer->inputLinkers().size(), 1u);
    Node* newOuter = outer->inputLinkers()[0];
    EXPECT_EQ(newOuter->name(), "outerIn");
    EXPECT_EQ(newOuter->position().x, 7);
    EXPECT_EQ(newInner->pin(P_INPUT).connectedItem(), newOuter);
    ASSERT_EQ(nodesOf(*scene, TV_RGB).size(), 1u);
    Node* replacement = nodesOf(*scene, TV_RGB)[0];
    EXPECT_EQ(replacement->name(), "source");
    EXPECT_EQ(replacement->position(), (Vec2f{40, 50}));
    EXPECT_EQ(newOuter->pin(P_INPUT).connectedItem(), replacement);
    EXPECT_TRUE(nodesOf(*scene, TV_FLOAT).empty());
}

TEST_F(NodeConversionTest, SharedSourceIsReplacedOnceAndSurvivingPinsMove)
{
    TestNode* source = node(*scene, TV_FLOAT, "source");
    TestNode* power = node(*scene, TV_INT, "power");
    std::vector<Node*> consumers;
    for (int i = 0; i < 3; ++i)
    {
        consumers.push_back(converting(*scene, TC_CONSUMER));
        consumers.back()->pin(P_AMOUNT).connectTo(source, 0);
    }
    consumers[0]->pin(P_POWER).connectTo(power, 0);
    const NodePin* oldPowerPin = &consumers[0]->pin(P_POWER);

    scene->convertAndEvaluate(false);

    ASSERT_EQ(nodesOf(*scene, TV_RGB).size(), 1u);
    Node* replacement = nodesOf(*scene, TV_RGB)[0];
    for (Node* consumer : consumers)
        EXPECT_EQ(consumer->pin(P_TEXTURE).connectedItem(), replacement);
    EXPECT_EQ(replacement->destinations().size(), 3u);
    EXPECT_NE(&consumers[0]->pin(P_POWER), oldPowerPin);
    EXPECT_EQ(consumers[0]->pin(P_POWER).connectedItem(), power);
    EXPECT_EQ(power->destinations().size(), 1u);
}

TEST_F(NodeConversionTest, SourceThatAnotherReaderNeedsStays)
{
    TestNode* source = node(*scene, TV_FLOAT, "source");
    Node* consumer = converting(*scene, TC_CONSUMER);
    Node* stubborn = converting(*scene, TC_STUBBORN);
    consumer->pin(P_AMOUNT).connectTo(source, 0);
    stubborn->pin(P_AMOUNT).connectTo(source, 0);

    scene->convertAndEvaluate(false);

    EXPECT_EQ(stubborn->pin(P_AMOUNT).connectedItem(), source);
    EXPECT_EQ(ConvertingNode::lastOldPinCount, 0); // the unchanged layout keeps its pins
    NodeItem* fresh = consumer->pin(P_TEXTURE).ownedItem();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(static_cast<Node*>(fresh)->type(), TV_RGB);
    EXPECT_EQ(source->destinations().size(), 1u);
}

TEST_F(NodeConversionTest, ExclusiveSourcesAndVisitMarks)
{
    scene->init(currentEngineVersion, false);
    TestNode* shared = node(*scene, TV_FLOAT, "shared");
    TestNode* own = node(*scene, TV_FLOAT, "own");
    NodeGraph* sub = scene->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* in = linker(*sub, false, PT_FLOAT, 0);
    in->pin(P_INPUT).connectTo(shared, 0);
    TestNode* behindLinker = node(*sub, TV_MIXER);
    behindLinker->pin(P_AMOUNT).connectTo(in, 0);
    TestNode* direct = node(*scene, TV_MIXER);
    direct->pin(P_AMOUNT).connectTo(shared, 0);
    direct->pin(P_TEXTURE).connectTo(nullptr, 0);
    TestNode* alone = node(*scene, TV_MIXER);
    alone->pin(P_AMOUNT).connectTo(own, 0);

    EXPECT_EQ(exclusiveSourceNode(alone->pin(P_AMOUNT)), own);
    EXPECT_EQ(exclusiveSourceNode(direct->pin(P_AMOUNT)), nullptr);
    EXPECT_EQ(exclusiveSourceNode(behindLinker->pin(P_AMOUNT)), nullptr);
    EXPECT_EQ(exclusiveSourceNode(direct->pin(P_TEXTURE)), nullptr);
    EXPECT_TRUE(allDestinationsAccept(*shared, [](const NodePin&) { return true; }, nullptr));
    EXPECT_FALSE(allDestinationsAccept(
        *shared, [&](const NodePin& pin) { return pin.node() != behindLinker; }, nullptr));

    ConversionContext context;
    EXPECT_TRUE(markVisited(context, own));
    EXPECT_FALSE(markVisited(context, own));
    EXPECT_TRUE(markVisited(context, nullptr));
    EXPECT_TRUE(markVisited(context, nullptr));
}

// Pending connections are keyed by node id and pin creation number: a pin made later at the
// address of a freed one is not taken for it.
TEST_F(NodeConversionTest, PendingInputsNeverMatchANewPinAtAFreedAddress)
{
    scene->init(currentEngineVersion, false);
    Node* reader = node(*scene, TV_MIXER);
    const NodePinInfo& info = reader->pin(P_AMOUNT).info();
    NodePin* first = reader->addDynamicPin(info, "slot", false, false);
    ConversionContext context;
    context.pendingInputs[ConversionContext::keyOf(*first)] = node(*scene, TV_FLOAT);
    reader->removeDynamicPins(1, false);
    NodePin* second = reader->addDynamicPin(info, "slot", false, false);
    EXPECT_EQ(context.pendingInputs.count(ConversionContext::keyOf(*second)), 0u);
    retypeInputChain(*second, reader->pin(P_AMOUNT), PT_FLOAT, TV_FLOAT, [](const NodePin&) { return true; },
                     context);
    EXPECT_EQ(context.pendingInputs.size(), 1u);
}
} // namespace nodeConversionTest
