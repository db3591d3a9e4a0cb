// Client observers through the change manager interface: masks, the event record's owner and
// pin indices, deletion events, and observers that stop observing inside their own callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiItemTestSupport.h"
#include "api/zizuza.h"
#include "base/LogFlags.h"

namespace apiChangeManagerTest
{
using namespace Zizuza;

struct Recorded
{
    int type;
    ApiItem* owner;
    uint32_t ownerPinIndex;
    ApiItem* item;
    uint32_t pinIndex;
    std::string itemName;
};

struct Recorder
{
    std::vector<Recorded> events;
    ApiChangeManager::Observer observer{&Recorder::record, this};
    // When set, the callback ends its own observation on the first event it gets.
    bool stopInCallback = false;

    static void record(const ApiChangeManager::ChangeEvent& event, void* userData)
    {
        auto& self = *static_cast<Recorder*>(userData);
        self.events.push_back({event.type, event.owner, event.ownerPinIndex, event.item, event.pinIndex,
                               event.item->name()});
        if (self.stopInCallback)
            ApiChangeManager::stopObserving(self.observer);
    }
};

// The change manager delivers events only while a project link takes them.
struct ProjectStandIn : ProjectLink
{
    void itemChanged(NodeItem*) override {}
};

class ApiChangeManagerTest : public apiItemTest::ApiItemTest
{
protected:
    ProjectStandIn project;

    void SetUp() override
    {
        ApiItemTest::SetUp();
        ChangeManager::setProjectLink(&project);
    }

    void TearDown() override
    {
        ApiChangeManager::stopObserving();
        ChangeManager::removeProjectLink(&project);
        ApiItemTest::TearDown();
    }
};

TEST_F(ApiChangeManagerTest, DeletingAnObservedItemReportsItOnceWhileItStillExists)
{
    ApiNode* mix = ApiNode::create(NT_TEX_MIX, *root, false);
    ApiNode* value = mix->createInternal(P_TEXTURE2, NT_TEX_FLOAT, false, false);
    value->setName("doomed");
    Recorder recorder;
    ApiChangeManager::observeApiItem(*value, recorder.observer, ApiChangeManager::ITEM_DELETE);
    value->destroy();
    ASSERT_EQ(1u, recorder.events.size());
    const Recorded& event = recorder.events[0];
    EXPECT_EQ(ApiChangeManager::ITEM_DELETE, event.type);
    EXPECT_EQ(value, event.item);
    EXPECT_EQ("doomed", event.itemName);
    EXPECT_EQ(mix, event.owner);
    unsigned int index = 0;
    ASSERT_TRUE(mix->findPin(P_TEXTURE2, index));
    EXPECT_EQ(index, event.ownerPinIndex);
    // The owner's later deletion does not report the item again.
    mix->destroy();
    EXPECT_EQ(1u, recorder.events.size());
}

TEST_F(ApiChangeManagerTest, ObservingAgainReplacesTheMaskAndConnectionsNameTheirPin)
{
    ApiNode* mix = ApiNode::create(NT_TEX_MIX, *root, false);
    ApiNode* source = ApiNode::create(NT_TEX_RGB, *root, false);
    Recorder recorder;
    ApiChangeManager::observeApiItem(*mix, recorder.observer, ApiChangeManager::ITEM_DELETE);
    ApiChangeManager::observeApiItem(*mix, recorder.observer,
                                     ApiChangeManager::CONNECTION_CHANGED | ApiChangeManager::ITEM_NAME_CHANGED);
    mix->connectTo(P_TEXTURE2, source, false, true);
    mix->setName("renamed");
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(ApiChangeManager::CONNECTION_CHANGED, recorder.events[0].type);
    unsigned int index = 0;
    ASSERT_TRUE(mix->findPin(P_TEXTURE2, index));
    EXPECT_EQ(index, recorder.events[0].pinIndex);
    EXPECT_EQ(mix, recorder.events[0].item);
    EXPECT_EQ(ApiChangeManager::ITEM_NAME_CHANGED, recorder.events[1].type);
    mix->destroy();
    EXPECT_EQ(2u, recorder.events.size());
}

TEST_F(ApiChangeManagerTest, AnObserverStoppedInItsCallbackIsNotCalledAgain)
{
    ApiNode* a = ApiNode::create(NT_TEX_RGB, *root, false);
    ApiNode* b = ApiNode::create(NT_TEX_RGB, *root, false);
    Recorder stopping;
    stopping.stopInCallback = true;
    Recorder other;
    for (ApiItem* item : {static_cast<ApiItem*>(a), static_cast<ApiItem*>(b)})
    {
        ApiChangeManager::observeApiItem(*item, stopping.observer, ApiChangeManager::ITEM_NAME_CHANGED);
        ApiChangeManager::observeApiItem(*item, other.observer, ApiChangeManager::ITEM_NAME_CHANGED);
    }
    a->setName("first");
    b->setName("second");
    EXPECT_EQ(1u, stopping.events.size());
    EXPECT_EQ(2u, other.events.size());
}

TEST_F(ApiChangeManagerTest, StoppingTheLastObservationForgetsTheObserver)
{
    ApiNode* a = ApiNode::create(NT_TEX_RGB, *root, false);
    Recorder recorder;
    ApiChangeManager::observeApiItem(*a, recorder.observer, ApiChangeManager::ITEM_NAME_CHANGED);
    ApiChangeManager::stopObserving(*a, recorder.observer);
    ApiChangeManager::stopObserving(recorder.observer);
    ApiChangeManager::stopObserving(*a, recorder.observer);
    a->setName("unseen");
    EXPECT_TRUE(recorder.events.empty());
    ApiChangeManager::stopObserving();

    // A null callback drops the event after its line; a null item is refused.
    ApiChangeManager::Observer silent{nullptr, nullptr};
    ApiChangeManager::observeApiItem(*a, silent, ApiChangeManager::ITEM_NAME_CHANGED);
    log.clear();
    a->setName("dropped");
    EXPECT_EQ(std::vector<std::string>{"Callback is NULL"}, lines());
    ApiItem* volatile none = nullptr;
    log.clear();
    ApiChangeManager::observeApiItem(*none, recorder.observer, ApiChangeManager::ITEM_NAME_CHANGED);
    EXPECT_EQ(std::vector<std::string>{"Tried to observe an invalid item handle"}, lines());
}

TEST_F(ApiChangeManagerTest, UpdateLogsOnlyWithItsFlag)
{
    ApiChangeManager::update();
    EXPECT_TRUE(lines().empty());
    LogFlags::apiChangeMgr = 1;
    ApiChangeManager::update();
    LogFlags::apiChangeMgr = 0;
    EXPECT_EQ(std::vector<std::string>{"Finishing update"}, lines());
}
} // namespace apiChangeManagerTest
