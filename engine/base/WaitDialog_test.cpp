/*
 * Checks the formatting and the loop of the count-down through its static functions, without
 * opening a window or starting a thread.
 */
#include "base/WaitDialog.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WaitDialog, StatusTextFillsOnlyTheSecondsLeft)
{
    const struct
    {
        const char* format;
        int seconds;
        const char* text;
    } cases[] = {
        {"Waiting %d seconds", 3, "Waiting 3 seconds"},
        {"%i s, 100%% sure", 0, "0 s, 100% sure"},
        {"%s %d %d", 4, "%s 4 %d"},
        {"no count", 9, "no count"},
        {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaitDialog::statusText(c.format, c.seconds), c.text) << c.format;
}

TEST(WaitDialog, ZeroSecondLimitShowsZeroForAboutOneSecond)
{
    std::vector<int> shown;
    const auto start = juce::Time::getMillisecondCounter();
    WaitDialog::countDown(
        0,
        [] {
            juce::Thread::sleep(100);
            return false;
        },
        [&shown](int secondsLeft) { shown.push_back(secondsLeft); });
    // The loop takes its own start after this one and cannot end before 1000 ms have passed on it,
    // so the bound holds on a slow machine too.
    EXPECT_GE(juce::Time::getMillisecondCounter() - start, 1000u);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown, std::vector<int>(shown.size(), 0));

    int polls = 0;
    // The third poll answers true, which ends the loop long before the 60 seconds.
    WaitDialog::countDown(60, [&polls] { return ++polls == 3; }, [](int) {}); // cancelled
    EXPECT_EQ(polls, 3);
}
