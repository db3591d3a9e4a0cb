/*
 * Compares the item's layout and progress bar with exact pixel values after direct updateStatus
 * calls, then uses the item as the listener of scripts run by LuaScriptManager. runScriptText
 * blocks until the script ends, so the scripted tests register their click on Kill with
 * guiTest::actWhen beforehand; it fires while the script dispatches GUI events. What the action
 * sees is kept in locals and checked once the run has returned.
 */
#include "lua/editor/ScriptStatusItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "app/AppTestSupport.h"
#include "lua/LuaScriptManager.h"
#include "ui/GuiTestSupport.h"
#include "ui/StatusBarComponent.h"

namespace scriptStatusItemTest
{

// The label's width for a text, as the item measures it.
int labelWidthFor(const juce::Label& label, const juce::String& text)
{
    // getLabelFont takes a non-const Label&, though the label is only measured here.
    juce::Label& measured = const_cast<juce::Label&>(label);
    // There is no upper limit here, so the result matches the item's label only for texts that
    // stay below maximumLabelWidth.
    return measured.getLookAndFeel().getLabelFont(measured).getStringWidth(text) +
           label.getBorderSize().getLeftAndRight() + 1;
}

class ScriptStatusItemTest : public appTest::StartedAppTest
{
protected:
    void TearDown() override
    {
        // An action still waiting holds references to locals of the test body, which are gone by
        // now, so it has to end before anything else is torn down.
        guiTest::endRunningActions();
        StartedAppTest::TearDown();
    }
};

TEST_F(ScriptStatusItemTest, ProgressAddsTheBarBeforeTheLabelAndTakesItAwayAgain)
{
    ScriptStatusItem item("demo.lua", nullptr);
    const juce::Label& label = item.getNameLabel();
    EXPECT_EQ(label.getName(), "Name Label");
    EXPECT_EQ(label.getText(), "Running: demo.lua");
    // The button is centred in the height of 20: 2 above, 16 of button, 2 below.
    EXPECT_EQ(item.getKillButton().getBounds(), juce::Rectangle<int>(0, 2, 60, 16));
    EXPECT_EQ(item.getKillButton().getButtonText(), "Kill");
    EXPECT_EQ(item.getKillButton().getTooltip(), "Kill");
    EXPECT_EQ(label.getX(), 60);
    EXPECT_EQ(label.getWidth(), labelWidthFor(label, "Running: demo.lua"));
    EXPECT_EQ(item.getWidth(), 60 + label.getWidth());
    EXPECT_EQ(item.getHeight(), 20);

    // The rows run in order on one item, so a row can depend on those before it: "Waiting" expects
    // 50 percent because busy mode leaves the value of "Half way" in place. Fractions are cut, not
    // rounded (0.999 gives 99), values above 1 stop at 100 and NaN counts as 0. In "Loading" the
    // 0.7 is ignored because hasProgress is false.
    const struct
    {
        const char* text;
        bool hasProgress;
        float progress;
        bool bar;
        // Mode and percent are not compared in rows without a bar; their zeros are fillers.
        int mode;
        int percent;
    } updates[] = {
        {"Loading", false, 0.7f, false, 0, 0},
        {"Half way", true, 0.5f, true, ProgressBarComponent::percentageMode, 50},
        {"Waiting", true, -1.0f, true, ProgressBarComponent::busyMode, 50},
        {"Quarter", true, 0.25f, true, ProgressBarComponent::percentageMode, 25},
        {"Nearly", true, 0.999f, true, ProgressBarComponent::percentageMode, 99},
        {"Over", true, 3.0f, true, ProgressBarComponent::percentageMode, 100},
        {"Odd", true, std::numeric_limits<float>::quiet_NaN(), true, ProgressBarComponent::percentageMode, 0},
        {"Done", false, 0.0f, false, 0, 0},
    };
    for (const auto& update : updates)
    {
        SCOPED_TRACE(update.text);
        item.updateStatus(update.text, update.hasProgress, update.progress);
        EXPECT_EQ(label.getText(), update.text) << "the status replaces \"Running: \"";
        EXPECT_EQ(label.getWidth(), labelWidthFor(label, update.text));
        // ASSERT, not EXPECT: the bar is dereferenced below, so a missing one has to end the test
        // here.
        ASSERT_EQ(item.getProgressBar() != nullptr, update.bar);
        // 60 pixels of button, plus 100 of bar when there is one.
        const int labelX = update.bar ? 160 : 60;
        EXPECT_EQ(label.getX(), labelX) << "the bar moves the label 100 pixels";
        EXPECT_EQ(item.getWidth(), labelX + label.getWidth());
        if (!update.bar)
            continue;
        const ProgressBarComponent& bar = *item.getProgressBar();
        EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(60, 4, 100, 12));
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.getMode(), update.mode);
        EXPECT_EQ(bar.getPercent(), update.percent);
    }
}

TEST_F(ScriptStatusItemTest, AVeryLongStatusMakesTheLabelAtMost800PixelsWide)
{
    ScriptStatusItem item("long", nullptr);
    // 2000 wide letters need far more than 800 pixels, so the limit decides the width and the item
    // ends up 160 + 800 = 960 wide.
    const std::string text(2000, 'W');
    item.updateStatus(text, true, 0.1f);
    EXPECT_EQ(item.getNameLabel().getWidth(), ScriptStatusItem::maximumLabelWidth);
    EXPECT_EQ(item.getWidth(), 160 + ScriptStatusItem::maximumLabelWidth);
}

// The Kill button of a running script's item ends the script; the script sees its status shown
// meanwhile. The click comes while the script runs the message loop.
TEST_F(ScriptStatusItemTest, KillAbortsTheRunningScript)
{
    LuaScriptManager* scripts = zizuzaApp().scriptManager();
    ASSERT_NE(scripts, nullptr);
    ScriptStatusItem item("endless", scripts);
    bool barShown = false;
    // Registered before the run because the script loops forever: without this click runScriptText
    // would not return.
    guiTest::actWhen([&] { return item.getNameLabel().getText() == "counting"; },
                     [&] {
                         barShown = item.getProgressBar() != nullptr;
                         item.getKillButton().triggerClick();
                     },
                     "the script's status");
    std::string errorText;
    int32_t line = 0;
    const bool ran = scripts->runScriptText(R"lua(
        zizuza.gui.updateStatus("counting", 0.5)
        while true do zizuza.gui.dispatchGuiEvents(20) end
    )lua",
                                            "endless", nullptr, &item, errorText, line);
    EXPECT_FALSE(ran);
    EXPECT_NE(errorText.find("Script killed."), std::string::npos) << errorText;
    EXPECT_TRUE(barShown);

    // With no script running, Kill does nothing.
    item.getKillButton().triggerClick();
    // triggerClick delivers the click asynchronously, so the loop has to run for it to arrive
    // before the next script starts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(scripts->runScriptText("return 3", "after", nullptr, &item, errorText, line)) << errorText;
    // After a successful run, line holds the number the script returned.
    EXPECT_EQ(line, 3);
}

// On a real screen: the item in a status bar, fed by a running script, killed by a click as a
// user would.
using ScriptStatusItemOnScreenTest = guiTest::GuiAppTest;

TEST_F(ScriptStatusItemOnScreenTest, TheUserKillsAScriptThatShowsItsProgress)
{
    LuaScriptManager* scripts = zizuzaApp().scriptManager();
    ASSERT_NE(scripts, nullptr);
    StatusBarComponent bar;
    ScriptStatusItem item("render_all.lua", scripts);
    bar.addItem(&item, true);
    guiTest::TestWindow window(bar, 600, 20);
    bar.showMessage("Saved image", 60000);

    const std::string shot = ::testing::TempDir() + "script_status_item.png";
    // A file left by an earlier run would satisfy the existence check below, and
    // juce::FileOutputStream would append to it.
    std::remove(shot.c_str());
    // -1 makes the position check fail if the action never runs.
    int labelX = -1;
    bool busy = false;
    // Once the script shows its last status, the user clicks Kill.
    guiTest::actWhen([&] { return item.getNameLabel().getText() == "Waiting for the device"; },
                     [&] {
                         // Position and mode are read before the click, while the script is still
                         // showing its last status.
                         labelX = item.getNameLabel().getX();
                         busy = item.getProgressBar() != nullptr &&
                                item.getProgressBar()->getMode() == ProgressBarComponent::busyMode;
                         const juce::Image image = window.createComponentSnapshot(window.getLocalBounds());
                         juce::FileOutputStream out{juce::File(shot)};
                         juce::PNGImageFormat().writeImageToStream(image, out);
                         auto kill = std::make_shared<guiTest::PointerGesture>(item.getKillButton());
                         // The middle of the 60 by 16 button.
                         kill->click({30, 8});
                         guiTest::startGesture(kill);
                     },
                     "the script's last status");
    std::string errorText;
    int32_t line = 0;
    // Two minutes for the click to arrive, however loaded the display.
    const bool ran = scripts->runScriptText(R"lua(
        zizuza.gui.updateStatus("Preparing")
        zizuza.gui.updateStatus("Rendering frame 3 of 10", 0.3)
        zizuza.gui.updateStatus("Waiting for the device", -1)
        local start = zizuza.util.getCurrentMillis()
        while zizuza.util.getCurrentMillis() - start < 120000 do zizuza.gui.dispatchGuiEvents(20) end
        print("not killed")
    )lua",
                                            "render_all.lua", nullptr, &item, errorText, line);
    // A script that outlasted its two minutes would finish normally and return true, so false
    // together with the message shows that the click ended it.
    EXPECT_FALSE(ran);
    EXPECT_NE(errorText.find("Script killed."), std::string::npos) << errorText;
    EXPECT_EQ(labelX, 160);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(juce::File(shot).existsAsFile()) << shot;
    // item was declared after bar and is destroyed first, so the bar has to let go of it here.
    bar.removeItem(&item);
}

} // namespace scriptStatusItemTest
