#include "nodes/DynamicPins.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nodes/DynamicPinIndex.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodePinInfo.h"

namespace dynamicPinsTest
{
using namespace liveGraphTest;

class DynamicPinsTest : public LiveGraphTest
{
protected:
    Node* host = nullptr;
    RecordingObserver observer;
    const NodePinInfo* floatInfo = nullptr;
    const NodePinInfo* otherFloatInfo = nullptr;
    const NodePinInfo* textureInfo = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        host = node(*root, TV_MIXER, "host");
        Node* other = node(*root, TV_PASSIVE, "other");
        floatInfo = &host->pin(P_AMOUNT).info();
        otherFloatInfo = &other->pin(P_AMOUNT).info();
        textureInfo = &host->pin(P_TEXTURE).info();
        changes().observe(host, &observer, PINS_CHANGED, nullptr);
    }
    void TearDown() override
    {
        changes().stopObserving(&observer);
        LiveGraphTest::TearDown();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const NodePin* pin : host->dynamicPinList())
            out.push_back(pin->name());
        return out;
    }
};

TEST_F(DynamicPinsTest, NamesStayUniqueWithinTheNode)
{
    for (const char* requested : {"n", "n", "n", "n_2", "Amount"})
        host->addDynamicPin(*floatInfo, requested, false, false);
    // Static pin names are not considered.
    EXPECT_EQ(names(), (std::vector<std::string>{"n", "n_2", "n_3", "n_2_2", "Amount"}));
    EXPECT_EQ(observer.events.size(), 5u);
    EXPECT_EQ(host->pinByName("n_3"), host->dynamicPinList()[2]);
    EXPECT_EQ(host->pinCount(), host->staticPinCount() + 5);
    std::set<std::string> listed{"stale"};
    host->dynamicPinNames(listed);
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed.count("stale"), 0u);
    EXPECT_TRUE(host->dynamicPinList()[0]->hasOwnName());
    EXPECT_STREQ(host->dynamicPinList()[0]->label(), "n");
}

// A node with many pins (a group of a large scene's objects) keeps the names unique and finds
// each by name through additions, removals, a set that keeps them and a reorder.
TEST_F(DynamicPinsTest, ManyPinsKeepUniqueNamesFoundByName)
{
    const size_t count = 20;
    std::vector<NodePin*> added;
    for (size_t i = 0; i < count; ++i)
        added.push_back(host->addDynamicPin(*floatInfo, "n", false, false));
    std::vector<std::string> expected{"n"};
    for (size_t i = 2; i <= count; ++i)
        expected.push_back("n_" + std::to_string(i));
    EXPECT_EQ(names(), expected);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(host->dynamicPinNamed(expected[i]), added[i]) << expected[i];

    host->removeDynamicPins(2, false);
    EXPECT_EQ(host->dynamicPinNamed("n_20"), nullptr);
    EXPECT_EQ(host->addDynamicPin(*floatInfo, "n", false, false)->name(), std::string("n_19"));

    std::vector<Node::DynamicPinDescription> kept;
    for (size_t i = 0; i < count - 1; ++i)
        kept.push_back({floatInfo, expected[i], false});
    const std::vector<NodePin*> before = host->dynamicPinList();
    host->setDynamicPins(kept, false);
    EXPECT_EQ(host->dynamicPinList(), before);

    std::vector<uint32_t> reversed;
    for (uint32_t i = uint32_t(count - 1); i-- > 0;)
        reversed.push_back(i);
    ASSERT_TRUE(host->reorderDynamicPins(reversed, false));
    for (size_t i = 0; i < count - 1; ++i)
        EXPECT_EQ(host->dynamicPinNamed(expected[i]), before[i]) << expected[i];
    EXPECT_EQ(host->dynamicPinList().front(), before.back());
}

TEST_F(DynamicPinsTest, RemovingTakesTheLastPinsWithOneEvent)
{
    host->addDynamicPin(*floatInfo, "a", true, false);
    host->addDynamicPin(*floatInfo, "b", false, false);
    observer.events.clear();
    host->removeDynamicPins(0, false);
    EXPECT_TRUE(observer.events.empty());
    host->removeDynamicPins(5, false);
    EXPECT_TRUE(host->dynamicPinList().empty());
    EXPECT_EQ(observer.events.size(), 1u);
    EXPECT_EQ(host->pinByName("a"), nullptr);
    host->removeDynamicPins(1, false);
    EXPECT_EQ(observer.events.size(), 1u);
}

TEST_F(DynamicPinsTest, SetKeepsWhatItCanKeep)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    NodePin* connected = host->addDynamicPin(*floatInfo, "connected", false, false);
    connected->connectTo(source, 0);
    NodePin* owning = host->addDynamicPin(*floatInfo, "owning", true, false);
    NodeItem* ownedBefore = owning->ownedItem();
    ASSERT_NE(ownedBefore, nullptr);
    observer.events.clear();

    host->setDynamicPins({{floatInfo, "connected", false}, {floatInfo, "owning", false}}, false);
    EXPECT_EQ(host->dynamicPinList()[0], connected);
    EXPECT_EQ(host->dynamicPinList()[1], owning);
    EXPECT_EQ(owning->ownedItem(), ownedBefore);
    EXPECT_EQ(observer.events.size(), 1u);

    // Another info of the same pin type: an unowned pin keeps its connection on a new pin; a
    // pin that owned an item is made afresh, with a new initial node when asked.
    host->setDynamicPins({{otherFloatInfo, "connected", false}, {otherFloatInfo, "owning", true}, {textureInfo, "new", false}},
                         false);
    ASSERT_EQ(host->dynamicPinList().size(), 3u);
    EXPECT_EQ(&host->dynamicPinList()[0]->info(), otherFloatInfo);
    EXPECT_EQ(host->dynamicPinList()[0]->connectedItem(), source);
    EXPECT_EQ(source->destinations().size(), 1u);
    EXPECT_NE(host->dynamicPinList()[1]->ownedItem(), nullptr);
    EXPECT_EQ(host->dynamicPinList()[2]->name(), std::string("new"));

    observer.events.clear();
    host->setDynamicPins({}, false);
    EXPECT_TRUE(host->dynamicPinList().empty());
    EXPECT_TRUE(source->destinations().empty());
    host->setDynamicPins({}, false);
    EXPECT_EQ(observer.events.size(), 1u);
}

TEST_F(DynamicPinsTest, ReorderSwapsAndChecksPositions)
{
    NodePin* a = host->addDynamicPin(*floatInfo, "a", false, false);
    NodePin* b = host->addDynamicPin(*floatInfo, "b", false, false);
    host->addDynamicPin(*floatInfo, "c", false, false);
    EXPECT_TRUE(host->reorderDynamicPins({1, 0}, false));
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(host->pinByName("a"), a);
    EXPECT_EQ(host->pinByName("b"), b);
    EXPECT_EQ(host->pinByName("c"), nullptr);

    NodesTestLog log;
    for (const std::vector<uint32_t>& bad : {std::vector<uint32_t>{0, 0}, std::vector<uint32_t>{2}})
    {
        EXPECT_FALSE(host->reorderDynamicPins(bad, false));
        EXPECT_EQ(names(), (std::vector<std::string>{"b", "a"}));
    }
    EXPECT_TRUE(log.contains("Invalid dynamic pin position"));
}

// Walks the node's dynamic pins whenever an item it observes is deleted, as an editor that
// rebuilds its pin list on deletions would, and notes a pin that is listed while it dies.
class PinListWalker : public NodeItemObserver
{
public:
    explicit PinListWalker(const Node& node) : host(node) {}

    int deletions = 0;
    int dyingPinsListed = 0;
    std::vector<std::string> seen;

    void notify(const ChangeEvent& event, void*) override
    {
        ++deletions;
        for (const NodePin* pin : host.dynamicPinList())
        {
            seen.emplace_back(pin->name());
            if (pin == event.owner)
                ++dyingPinsListed;
        }
    }

private:
    const Node& host;
};

TEST_F(DynamicPinsTest, ObserversOfDeletionsSeeOnlyLivePins)
{
    const std::vector<std::pair<const char*, std::function<void(Node&)>>> removals{
        {"reorder", [](Node& node) { EXPECT_TRUE(node.reorderDynamicPins({2}, false)); }},
        {"remove", [](Node& node) { node.removeDynamicPins(2, false); }},
    };
    for (const auto& [what, remove] : removals)
    {
        SCOPED_TRACE(what);
        host->setDynamicPins({}, false);
        PinListWalker walker(*host);
        for (const char* name : {"a", "b", "c"})
        {
            NodePin* pin = host->addDynamicPin(*floatInfo, name, true, false);
            ASSERT_NE(pin->ownedItem(), nullptr);
            changes().observe(pin->ownedItem(), &walker, ITEM_DELETE, nullptr);
        }
        remove(*host);
        EXPECT_EQ(walker.deletions, 2);
        EXPECT_EQ(walker.dyingPinsListed, 0);
        EXPECT_EQ(host->dynamicPinList().size(), 1u);
        changes().stopObserving(&walker);
    }
}

// A pin keeps a short name in itself and a longer one in a block of its own: either way the
// name and the label are the text given, whole, and they stay so as pins come and go.
TEST_F(DynamicPinsTest, NamesOfEveryLengthAreKeptWhole)
{
    const std::vector<std::string> wanted{"",
                                          "a",
                                          std::string(14, 's'),
                                          std::string(15, 'f'),
                                          std::string(16, 'g'),
                                          std::string(17, 'h'),
                                          "Material with a long name of its own " + std::string(200, 'x')};
    std::vector<NodePin*> pins;
    for (const std::string& name : wanted)
        pins.push_back(host->addDynamicPin(*floatInfo, name, false, false));
    host->removeDynamicPins(1, false);
    pins.pop_back();
    host->addDynamicPin(*floatInfo, wanted.back(), true, false);
    pins.push_back(host->dynamicPinList().back());
    ASSERT_EQ(pins.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        SCOPED_TRACE(wanted[i].size());
        // The empty request is given a name of its own by the unique name rule.
        const std::string expected = wanted[i].empty() ? std::string(pins[i]->name()) : wanted[i];
        EXPECT_EQ(std::string(pins[i]->name()), expected);
        EXPECT_EQ(std::string(pins[i]->label()), expected);
        EXPECT_TRUE(pins[i]->hasOwnName());
        EXPECT_EQ(host->pinByName(expected.c_str()), pins[i]);
    }
    // A static pin keeps its info's name and label.
    const NodePin& amount = host->pin(P_AMOUNT);
    EXPECT_FALSE(amount.hasOwnName());
    EXPECT_STREQ(amount.name(), floatInfo->name);
    EXPECT_EQ(std::string(amount.label()), std::string(floatInfo->label));
}

TEST_F(DynamicPinsTest, ANameRegisteredWithoutAPinIsFree)
{
    // Registered at position 0, where the next pin then goes under another name.
    EXPECT_EQ(host->uniqueDynamicPinName("ghost"), "ghost");
    NodePin* real = host->addDynamicPin(*floatInfo, "real", false, false);
    EXPECT_EQ(host->pinByName("ghost"), nullptr);
    EXPECT_EQ(host->pinByName("real"), real);

    host->setDynamicPins({{floatInfo, "ghost", false}}, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"ghost"}));
    EXPECT_NE(host->dynamicPinList()[0], real);

    // Registered past the last pin.
    EXPECT_EQ(host->uniqueDynamicPinName("beyond"), "beyond");
    host->setDynamicPins({{floatInfo, "ghost", false}, {floatInfo, "beyond", true}}, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"ghost", "beyond"}));
    EXPECT_NE(host->dynamicPinList()[1]->ownedItem(), nullptr);

    EXPECT_EQ(host->uniqueDynamicPinName("later"), "later");
    EXPECT_EQ(host->addDynamicPin(*floatInfo, "later", false, false)->name(), std::string("later"));
    EXPECT_EQ(host->pinByName("later"), host->dynamicPinList()[2]);
}

TEST_F(DynamicPinsTest, CopiesKeepDynamicPinsInOrderWithTheirValues)
{
    TestNode* source = node(*root, TV_FLOAT, "source");
    host->addDynamicPin(*floatInfo, "connected", false, false)->connectTo(source, 0);
    host->addDynamicPin(*otherFloatInfo, "valued", true, false)->writeFloat(0.75f, 0);
    host->addDynamicPin(*textureInfo, "empty", false, false);

    Node* copy = static_cast<Node*>(root->copyItem(host, 0, nullptr, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->dynamicPinList().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(copy->dynamicPinList()[i]->name(), host->dynamicPinList()[i]->name());
        EXPECT_EQ(&copy->dynamicPinList()[i]->info(), &host->dynamicPinList()[i]->info());
    }
    // Connections are the graph copy's business; owned items are copied with the node.
    EXPECT_EQ(copy->pinByName("connected")->connectedItem(), nullptr);
    NodeItem* valueCopy = copy->pinByName("valued")->ownedItem();
    ASSERT_NE(valueCopy, nullptr);
    EXPECT_NE(valueCopy, host->pinByName("valued")->ownedItem());
    EXPECT_FLOAT_EQ(copy->pinByName("valued")->readFloat(), 0.75f);
    EXPECT_EQ(copy->pinByName("empty")->connectedItem(), nullptr);
}
} // namespace dynamicPinsTest

// The index keeps positions by a hash of their names: only a pin of the very name asked for
// answers, in the short list and in the table a node of many pins uses.
TEST(DynamicPinIndex, AnswersOnlyWithAPinOfTheVeryName)
{
    constexpr uint32_t none = DynamicPinIndex::notFound;
    for (const uint32_t count : {3u, 40u})
    {
        SCOPED_TRACE(count);
        std::vector<std::string> pins;
        DynamicPinIndex index;
        const auto nameAt = [&pins](uint32_t position) { return position < pins.size() ? pins[position].c_str() : nullptr; };
        for (uint32_t i = 0; i < count; ++i)
        {
            pins.push_back("Input " + std::to_string(i + 1));
            index.set(pins.back(), i);
        }
        // Names registered without a pin: at the next position, and at a position a pin of
        // another name holds.
        index.set("ghost", count);
        index.set("other", 0);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(index.find(pins[i], nameAt), i) << pins[i];
        for (const char* missing : {"ghost", "other", "Input", "Input 1 ", ""})
            EXPECT_EQ(index.find(missing, nameAt), none) << missing;

        // The next pin takes the ghost's position under the ghost's name.
        pins.push_back("ghost");
        EXPECT_EQ(index.find("ghost", nameAt), count);
        // Removing the last pins forgets their registrations and no other.
        index.erase(pins.back(), count);
        pins.pop_back();
        EXPECT_EQ(index.find("ghost", nameAt), none);
        index.erase(pins.back(), count - 1);
        EXPECT_EQ(index.find(pins.back(), nameAt), none);
        EXPECT_EQ(index.find(pins.front(), nameAt), 0u);
        index.set(pins.back(), count - 1);
        index.set(pins.back(), count - 1);
        EXPECT_EQ(index.find(pins.back(), nameAt), count - 1);
        index.erase(pins.back(), count - 1);
        EXPECT_EQ(index.find(pins.back(), nameAt), none) << "a second registration of one position is none";

        DynamicPinIndex moved;
        moved.swap(index);
        EXPECT_EQ(moved.find(pins[1], nameAt), 1u);
        EXPECT_EQ(index.find(pins[1], nameAt), none);
        moved.clear();
        EXPECT_EQ(moved.find(pins[1], nameAt), none);
    }
}

// The index holds one entry in itself and more in a block: shrinking to one entry and to none
// and growing again keeps every registration that is left.
TEST(DynamicPinIndex, GrowsAndShrinksThroughOneEntry)
{
    const std::vector<std::string> pins{"a", "b", "c"};
    const auto nameAt = [&pins](uint32_t position) { return position < pins.size() ? pins[position].c_str() : nullptr; };
    DynamicPinIndex index;
    EXPECT_EQ(index.find("a", nameAt), DynamicPinIndex::notFound);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        index.set("a", 0);
        EXPECT_EQ(index.find("a", nameAt), 0u);
        index.set("b", 1);
        index.set("c", 2);
        index.erase("c", 2);
        index.erase("a", 0);
        EXPECT_EQ(index.find("a", nameAt), DynamicPinIndex::notFound);
        EXPECT_EQ(index.find("b", nameAt), 1u);
        EXPECT_EQ(index.find("c", nameAt), DynamicPinIndex::notFound);
        index.set("a", 0);
        EXPECT_EQ(index.find("a", nameAt), 0u);
        EXPECT_EQ(index.find("b", nameAt), 1u);
        index.erase("b", 1);
        index.erase("a", 0);
        EXPECT_EQ(index.find("a", nameAt), DynamicPinIndex::notFound);
        EXPECT_EQ(index.find("b", nameAt), DynamicPinIndex::notFound);
    }
    index.set("a", 0);
    DynamicPinIndex other;
    other.set("b", 1);
    other.set("c", 2);
    index.swap(other);
    EXPECT_EQ(index.find("b", nameAt), 1u);
    EXPECT_EQ(index.find("c", nameAt), 2u);
    EXPECT_EQ(index.find("a", nameAt), DynamicPinIndex::notFound);
    EXPECT_EQ(other.find("a", nameAt), 0u);
    EXPECT_EQ(other.find("b", nameAt), DynamicPinIndex::notFound);
}

// A node of thousands of pins: registrations removed in any order leave every other one found
// and the removed ones gone, also after the table has grown past them and they come back.
TEST(DynamicPinIndex, ManyRegistrationsSurviveRemovalsInAnyOrder)
{
    constexpr uint32_t count = 5000;
    std::vector<std::string> pins;
    for (uint32_t i = 0; i < count; ++i)
        pins.push_back("Geometry " + std::to_string(i));
    const auto nameAt = [&pins](uint32_t position) { return position < pins.size() ? pins[position].c_str() : nullptr; };
    DynamicPinIndex index;
    for (uint32_t i = 0; i < count; ++i)
        index.set(pins[i], i);
    // Removed: two of every three, in a scattered order.
    std::vector<bool> removed(count, false);
    for (uint32_t step = 0; step < count; ++step)
    {
        const uint32_t i = uint32_t((uint64_t(step) * 2654435761u) % count);
        if (i % 3 != 0)
        {
            index.erase(pins[i], i);
            removed[i] = true;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(index.find(pins[i], nameAt), removed[i] ? DynamicPinIndex::notFound : i) << pins[i];
    for (uint32_t i = 0; i < count; ++i)
        if (removed[i])
            index.set(pins[i], i);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(index.find(pins[i], nameAt), i) << pins[i];
}
