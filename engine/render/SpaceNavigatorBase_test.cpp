#include "render/SpaceNavigatorBase.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "render/DummySpaceNavigator.h"

namespace spaceNavigatorTest
{

class RecordingConsumer : public SpaceNavigator::Consumer
{
public:
    std::vector<SpaceNavigator::Motion> received;
    void spaceNavigatorMotion(const SpaceNavigator::Motion& motion) override { received.push_back(motion); }
};

// A driver whose device is the test.
class TestDriver : public SpaceNavigatorBase
{
public:
    bool enabled = false;
    bool enable(bool on) override
    {
        enabled = on;
        return true;
    }
};

TEST(SpaceNavigator, DriverWithoutDeviceNeverDelivers)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto& driver = static_cast<DummySpaceNavigator&>(SpaceNavigator::instance());
    EXPECT_EQ(&SpaceNavigator::instance(), &driver);
    RecordingConsumer consumer;
    EXPECT_TRUE(driver.setConsumer(&consumer));
    EXPECT_FALSE(driver.isTimerRunning());
    driver.timerCallback();
    EXPECT_TRUE(consumer.received.empty());
    EXPECT_TRUE(driver.setConsumer(nullptr));
}

// Motion is handed on at the next tick with the time since the last delivery; a device at rest
// stops the timer.
TEST(SpaceNavigator, MotionIsDeliveredOnTheTimerUntilTheDeviceRests)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestDriver driver;
    RecordingConsumer consumer;
    const float moving[6] = {1, 2, 3, 4, 5, 6};
    driver.motionArrived(moving);
    EXPECT_FALSE(driver.isTimerRunning()); // nobody to deliver to

    ASSERT_TRUE(driver.setConsumer(&consumer));
    EXPECT_TRUE(driver.enabled);
    driver.timerCallback(); // the motion from before still waits
    driver.motionArrived(moving);
    EXPECT_TRUE(driver.isTimerRunning());
    driver.timerCallback();
    driver.timerCallback();
    ASSERT_EQ(consumer.received.size(), 2u);
    EXPECT_FLOAT_EQ(consumer.received[0].elapsed, 0.025f);
    EXPECT_EQ(consumer.received[1].values[5], 6.0f);

    const float resting[6] = {0, 0, 0, 0, 0, 0};
    driver.motionArrived(resting);
    driver.timerCallback();
    driver.timerCallback();
    driver.timerCallback();
    driver.motionArrived(resting);
    driver.timerCallback();
    ASSERT_EQ(consumer.received.size(), 4u);
    EXPECT_FLOAT_EQ(consumer.received[3].elapsed, 0.075f);
    EXPECT_FALSE(driver.isTimerRunning());

    driver.setConsumer(nullptr);
    EXPECT_FALSE(driver.enabled);
}

} // namespace spaceNavigatorTest
