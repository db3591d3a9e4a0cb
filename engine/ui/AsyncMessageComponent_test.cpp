#include "ui/AsyncMessageComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/AppTestSupport.h"

namespace asyncMessageComponentTest
{
// Records the codes it handles and whether each came on the message thread.
class RecordingComponent : public AsyncMessageComponent
{
public:
    void handleAsyncMessage(std::int64_t code) override
    {
        codes.push_back(code);
        onMessageThread.push_back(juce::MessageManager::getInstance()->isThisTheMessageThread());
    }

    std::vector<std::int64_t> codes;
    std::vector<bool> onMessageThread;
};

// A component of another kind: a message aimed at it is dropped.
class PlainComponent : public juce::Component
{
};

class AsyncMessageComponentTest : public appTest::StartedAppTest
{
protected:
    static void deliverQueued() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }
};

TEST_F(AsyncMessageComponentTest, PostsArriveOnTheMessageThreadOncePerPostInOrder)
{
    RecordingComponent component;
    component.postAsyncMessage(0);
    component.postAsyncMessage(0);
    std::thread renderThread([&] { component.postAsyncMessage(1); });
    renderThread.join();
    component.postAsyncMessage(-7000000000LL);
    EXPECT_TRUE(component.codes.empty()) << "a post returns before its delivery";
    deliverQueued();
    EXPECT_EQ(component.codes, (std::vector<std::int64_t>{0, 0, 1, -7000000000LL}));
    EXPECT_EQ(component.onMessageThread, (std::vector<bool>{true, true, true, true}));
}

TEST_F(AsyncMessageComponentTest, MessagesForDeletedNullOrForeignComponentsAreNoOps)
{
    auto closed = std::make_unique<RecordingComponent>();
    closed->postAsyncMessage(0);
    closed.reset();
    PlainComponent foreign;
    using Message = AsyncMessageComponent::AsyncMessage;
    for (juce::Component* target : {static_cast<juce::Component*>(nullptr), static_cast<juce::Component*>(&foreign)})
    {
        const juce::MessageManager::MessageBase::Ptr message(new Message(target, 3));
        message->post();
    }
    RecordingComponent alive;
    alive.postAsyncMessage(2);
    deliverQueued();
    EXPECT_EQ(alive.codes, (std::vector<std::int64_t>{2}));
}
} // namespace asyncMessageComponentTest
