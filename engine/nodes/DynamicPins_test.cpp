#include "nodes/DynamicPins.h"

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
} // namespace dynamicPinsTest
