#include "nodes/NodeConversion.h"

#include <algorithm>
#include <set>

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
constexpr NodeType TC_ATTRIBUTE_PROBE = NodeType(testNodeTypeIds::CONVERSION_ATTRIBUTE_PROBE);
constexpr NodeType TC_PIN_PROBE = NodeType(testNodeTypeIds::CONVERSION_PIN_PROBE);
constexpr NodeType TC_STABLE_PROBE = NodeType(testNodeTypeIds::CONVERSION_STABLE_PROBE);
constexpr uint32_t oldVersion = 2100000;

// Reads a float through P_AMOUNT in old versions and a texture through P_TEXTURE in the
// current one; the upgrade carries the input over.
class ConvertingNode : public Node
{
public:
    // -1 when the upgrade got no old pins (the layout did not change).
    static inline int lastOldPinCount = -1;

    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                        bool configurePins, Vec2f position)
    {
        return new ConvertingNode(info, owner, name, configurePins, position);
    }

    void upgradeFromVersion(int32_t, const AttributeContainer*, const NodePinArray* oldPins,
                            ConversionContext& context) override
    {
        lastOldPinCount = oldPins ? int(oldPins->count()) : -1;
        if (oldPins == nullptr)
            return;
        for (uint32_t i = 0; i < oldPins->count(); ++i)
            if ((*oldPins)[i].id() == P_AMOUNT)
                retypeInputChain(const_cast<NodePin&>((*oldPins)[i]), pin(P_TEXTURE), PT_TEXTURE, TV_RGB,
                                 [](const NodePin& reader) { return reader.node()->type() != TC_STUBBORN; },
                                 context);
    }
};

// Records what the conversion shows it: the arguments of its upgrade and its evaluation step.
class ProbeNode : public Node
{
public:
    bool upgraded = false;
    bool gotOldAttributes = false;
    bool gotOldPins = false;
    Zizuza::Vec3<float> oldColour{-1, -1, -1};
    float oldAmount = -1.0f;
    bool reportsChange = true;
    int evaluations = 0;
    bool evaluatingWhenEvaluated = false;
    bool dirtyWhenEvaluated = false;
    bool pinsChangedWhenEvaluated = false;

    using Node::Node;

    static Node* create(const NodeInfo& info, NodeItemOwner* owner, const std::string& name, bool,
                        bool configurePins, Vec2f position)
    {
        return new ProbeNode(info, owner, name, configurePins, position);
    }

    void upgradeFromVersion(int32_t, const AttributeContainer* oldAttributes, const NodePinArray* oldPins,
                            ConversionContext&) override
    {
        upgraded = true;
        gotOldAttributes = oldAttributes != nullptr;
        gotOldPins = oldPins != nullptr;
        if (const AttributeValue* colour = oldAttributes ? oldAttributes->find(A_COLOR) : nullptr)
            oldColour = colour->getFloat3();
        for (uint32_t i = 0; oldPins && i < oldPins->count(); ++i)
            if ((*oldPins)[i].id() == P_AMOUNT)
                oldAmount = (*oldPins)[i].readFloat();
    }

    bool onEvaluate() override
    {
        ++evaluations;
        evaluatingWhenEvaluated = isEvaluating();
        dirtyWhenEvaluated = attributes().isAnyDirty();
        pinsChangedWhenEvaluated = pinsChanged();
        return reportsChange;
    }
};

// Probe types whose attribute layout, pin layout or neither changed at the current version.
struct ProbeTypes
{
    FloatRangeInfo range;
    IntRangeInfo power;
    std::vector<AttributeInfo> stableAttributes{AttributeInfo::makeFloat(A_VALUE, "", 0.5f)};
    std::vector<AttributeInfo> changedAttributes{AttributeInfo::makeFloat(A_VALUE, "", 0.5f),
                                                 AttributeInfo::makeFloat3(A_COLOR, "", {0, 0, 0}, 0, 2250000)};
    std::vector<NodePinInfo> stablePins;
    std::vector<NodePinInfo> changedPins;
    std::vector<std::unique_ptr<NodeInfo>> infos;

    ProbeTypes()
    {
        range.setVec3(0, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
        power.setVec3(2, 2, 2, 0, 10, 0, 0, 10);
        stablePins.push_back(NodePinInfo::makeIntPin(P_POWER, "Power", "", NT_UNKNOWN, power));
        changedPins = stablePins;
        changedPins.push_back(NodePinInfo::makeFloatPin(P_AMOUNT, "Amount", "", TV_FLOAT, range, 0, 2250000));
        add(TC_ATTRIBUTE_PROBE, stablePins, changedAttributes);
        add(TC_PIN_PROBE, changedPins, stableAttributes);
        add(TC_STABLE_PROBE, stablePins, stableAttributes);
    }

    void add(NodeType type, const std::vector<NodePinInfo>& pins, const std::vector<AttributeInfo>& attributes)
    {
        infos.push_back(std::make_unique<NodeInfo>(type, PT_FLOAT, "", "Probe", 0, NodeInfo::EVALUATES_PINS,
                                                   &ProbeNode::create, pins.data(), uint32_t(pins.size()),
                                                   attributes.data(), uint32_t(attributes.size())));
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
        static const ProbeTypes probeTypes;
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

    // The ids of the items that graphs of the tree own (pin-owned items left out).
    static void collectGraphMembers(const NodeGraph& graph, std::set<int32_t>& ids)
    {
        for (const auto& entry : graph.ownedItems())
        {
            ids.insert(entry.first->id());
            if (!entry.first->isNode())
                collectGraphMembers(static_cast<const NodeGraph&>(*entry.first), ids);
        }
    }
    std::set<int32_t> graphMembers() const
    {
        std::set<int32_t> ids;
        collectGraphMembers(*scene, ids);
        return ids;
    }

    // The cycle lines a conversion wrote: the walk that orders a graph's items and the carry-over
    // of an input each report a cycle they meet once.
    static void expectCycleLines(size_t orderingWalk, size_t carryOver)
    {
        size_t walkLines = 0;
        size_t carryOverLines = 0;
        for (const std::string& line : NodesTestLog::lines())
        {
            walkLines += line.find("Graph walk met a cycle") != std::string::npos ? 1 : 0;
            carryOverLines += line.find("Conversion met a loop") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(walkLines, orderingWalk);
        EXPECT_EQ(carryOverLines, carryOver);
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
    EXPECT_EQ(ConvertingNode::lastOldPinCount, -1); // the unchanged layout keeps its pins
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

// Old consumers reading a loop of linkers through two sub-graphs (in1 <- out2, out2 <- in2,
// in2 <- out1, out1 <- in1), as a scene file can describe it: the carry-over has no source to
// reach, so it stops at the loop, once for all its readers, and makes or destroys nothing.
TEST_F(NodeConversionTest, LinkerLoopStopsTheCarryOverWithOneLine)
{
    for (int readerCount : {1, 2})
    {
        SCOPED_TRACE(readerCount);
        scene->init(oldVersion, false);
        const auto [in1, out1, in2, out2] = linkerLoop(*scene);
        std::vector<Node*> readers;
        for (int i = 0; i < readerCount; ++i)
        {
            readers.push_back(converting(*scene, TC_CONSUMER));
            readers.back()->pin(P_AMOUNT).connectTo(out1, 0);
        }
        const std::set<int32_t> before = graphMembers();
        NodesTestLog log;

        scene->convertAndEvaluate(false);

        expectCycleLines(1, 0); // the level walk told of the loop; the carry-over adds no line
        EXPECT_EQ(graphMembers(), before);
        EXPECT_EQ(in1->pin(P_INPUT).connectedItem(), out2);
        EXPECT_EQ(in2->pin(P_INPUT).connectedItem(), out1);
        EXPECT_EQ(out1->type(), linkerType(true, PT_FLOAT));
        for (Node* reader : readers)
        {
            EXPECT_EQ(reader->version(), int32_t(currentEngineVersion));
            const Node* input = reader->pin(P_TEXTURE).connectedItem();
            EXPECT_TRUE(input == nullptr || !input->isLinker());
        }
        EXPECT_EQ(out1->destinations().size(), 1u); // in2 only: the old pins are gone
    }
}

// A mixer and an old consumer joined both ways past the connection check: carrying the
// consumer's input over replaces the mixer, which a later level of the same pass still lists.
TEST_F(NodeConversionTest, ItemDestroyedByACarryOverIsNotConvertedAgain)
{
    TestNode* mixer = node(*scene, TV_MIXER, "m");
    Node* consumer = converting(*scene, TC_CONSUMER, "c");
    consumer->pin(P_AMOUNT).connectTo(mixer, 0);
    mixer->pin(P_AMOUNT).connectTo(consumer, 0);
    ASSERT_EQ(mixer->pin(P_AMOUNT).connectedItem(), consumer);
    NodesTestLog log;

    scene->convertAndEvaluate(false);

    expectCycleLines(1, 0); // the carry-over reaches the mixer and meets no loop
    EXPECT_EQ(consumer->version(), int32_t(currentEngineVersion));
    EXPECT_TRUE(nodesOf(*scene, TV_MIXER).empty());
    ASSERT_EQ(nodesOf(*scene, TV_RGB).size(), 1u);
    Node* replacement = nodesOf(*scene, TV_RGB)[0];
    EXPECT_EQ(replacement->name(), "m");
    EXPECT_EQ(consumer->pin(P_TEXTURE).connectedItem(), replacement);
    EXPECT_EQ(scene->ownedItems().size(), 2u);
}

// A consumer reading itself: carrying the input over must not destroy the node being upgraded.
TEST_F(NodeConversionTest, SelfReadingConsumerSurvivesItsUpgrade)
{
    Node* consumer = converting(*scene, TC_CONSUMER, "c");
    consumer->pin(P_AMOUNT).connectTo(consumer, 0);
    ASSERT_EQ(consumer->pin(P_AMOUNT).connectedItem(), consumer);
    const std::set<int32_t> before = graphMembers();
    NodesTestLog log;

    scene->convertAndEvaluate(false);

    expectCycleLines(1, 0); // one cycle, told once by the level walk
    EXPECT_EQ(graphMembers(), before);
    EXPECT_EQ(consumer->version(), int32_t(currentEngineVersion));
    EXPECT_NE(consumer->pin(P_TEXTURE).connectedItem(), consumer);
    EXPECT_TRUE(consumer->destinations().empty());
}

// An upgrade gets the old values and the old pins only where their layout changed: null tells
// the node type that what it holds now is what was stored.
TEST_F(NodeConversionTest, UpgradeGetsOldLayoutsOnlyWhereTheyChanged)
{
    struct Case
    {
        NodeType type;
        bool attributesChanged;
        bool pinsChanged;
    };
    const Case cases[] = {{TC_ATTRIBUTE_PROBE, true, false}, {TC_PIN_PROBE, false, true}, {TC_STABLE_PROBE, false, false}};
    std::vector<ProbeNode*> probes;
    for (const Case& entry : cases)
    {
        auto* probe = static_cast<ProbeNode*>(converting(*scene, entry.type));
        if (entry.attributesChanged)
            probe->attributes().valueById(A_COLOR).setFloat3({0.1f, 0.2f, 0.3f});
        if (entry.pinsChanged)
            probe->pin(P_AMOUNT).writeFloat(0.75f, 0);
        probes.push_back(probe);
    }
    const NodePin* unchangedPin = &probes[0]->pin(P_POWER);

    scene->convertAndEvaluate(false);

    for (size_t i = 0; i < probes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(probes[i]->upgraded);
        EXPECT_EQ(probes[i]->gotOldAttributes, cases[i].attributesChanged);
        EXPECT_EQ(probes[i]->gotOldPins, cases[i].pinsChanged);
    }
    EXPECT_EQ(probes[0]->oldColour, (Zizuza::Vec3<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(probes[0]->attributes().find(A_COLOR), nullptr);
    EXPECT_EQ(&probes[0]->pin(P_POWER), unchangedPin);
    EXPECT_FLOAT_EQ(probes[1]->oldAmount, 0.75f);
    EXPECT_EQ(probes[1]->findPin(P_AMOUNT), nullptr);
}

// The conversion's own evaluation step: the evaluating mark while the item evaluates, a
// value-changed event when it reports a change (linker nodes included), and the dirty and pin
// change marks cleared afterwards.
TEST_F(NodeConversionTest, EvaluationStepMarksReportsAndClears)
{
    auto* changing = static_cast<ProbeNode*>(converting(*scene, TC_STABLE_PROBE, "changing"));
    auto* quiet = static_cast<ProbeNode*>(converting(*scene, TC_STABLE_PROBE, "quiet"));
    quiet->reportsChange = false;
    NodeGraph* sub = scene->createGraph(GT_STANDARD, 0, "sub", false, {0, 0});
    Node* input = linker(*sub, false, PT_FLOAT, 0, "input");
    TestNode* power = node(*scene, TV_INT, "power");
    RecordingObserver observer;
    for (ProbeNode* probe : {changing, quiet})
    {
        probe->attributes().valueById(A_VALUE).setFloat(0.9f);
        probe->attributes().anyDirty = true;
        probe->pin(P_POWER).connectTo(power, 0);
        ASSERT_TRUE(probe->pinsChanged());
        probe->evaluations = 0;
        changes().observe(probe, &observer, ITEM_VALUE_CHANGED, nullptr);
    }
    changes().observe(input, &observer, ITEM_VALUE_CHANGED, nullptr);

    scene->convertAndEvaluate(false);
    changes().stopObserving(&observer);

    for (ProbeNode* probe : {changing, quiet})
    {
        SCOPED_TRACE(probe->name());
        EXPECT_EQ(probe->evaluations, 1);
        EXPECT_TRUE(probe->evaluatingWhenEvaluated);
        EXPECT_TRUE(probe->dirtyWhenEvaluated);
        EXPECT_TRUE(probe->pinsChangedWhenEvaluated);
        EXPECT_FALSE(probe->isEvaluating());
        EXPECT_FALSE(probe->attributes().isAnyDirty());
        EXPECT_FALSE(probe->attributes().valueById(A_VALUE).dirty);
        EXPECT_FALSE(probe->pinsChanged());
        EXPECT_FALSE(probe->pin(P_POWER).isChanged());
    }
    std::sort(observer.events.begin(), observer.events.end());
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"ITEM_VALUE_CHANGED changing", "ITEM_VALUE_CHANGED input"}));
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
