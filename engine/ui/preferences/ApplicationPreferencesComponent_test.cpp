/*
 * Checks the application preferences page against a local preferences node: what it shows after
 * loading, what storing writes back, and how the pixel density calculator returns its value. Each
 * case prepares the node's attributes, builds a page on it and calls loadSettings, since a new
 * page has not read anything. Edits are made on the widgets, and the attributes are inspected only
 * after storeSettings.
 */
#include "ui/preferences/ApplicationPreferencesComponent.h"

#include <gtest/gtest.h>

#include "nodes/ApplicationSettings.h"
#include "ui/preferences/PreferencesTestSupport.h"
#include "ui/preferences/ResolutionCalculatorComponent.h"

namespace applicationPreferencesTest
{
class ApplicationPreferencesTest : public preferencesTest::LocalPreferencesTest
{
};

TEST_F(ApplicationPreferencesTest, AFreshNodeShowsTheDefaults)
{
    ApplicationPreferencesComponent page(local);
    page.loadSettings();
    EXPECT_EQ(page.getBounds(), juce::Rectangle<int>(0, 0, 540, 620));
    EXPECT_EQ(page.scriptDirectoryField().getText(), "");
    EXPECT_TRUE(page.toggleFor(A_USE_RELATIVE_PATHS)->getToggleState());
    EXPECT_EQ(page.comboFor(A_COLOR_PICKER_SPACE)->getText(), "sRGB");
    EXPECT_EQ(page.comboFor(A_RENDER_VIEWPORT_MODE)->getText(), "Software");
    EXPECT_EQ(page.boxFor(A_UNDO_STEPS_COUNT)->getValue(), 1000);
    EXPECT_TRUE(page.toggleFor(A_USE_NATIVE_FILE_DIALOG)->getToggleState());
    EXPECT_EQ(page.boxFor(A_MAT_PREVIEW_IMG_SIZE)->getValue(), 120);
    EXPECT_EQ(page.comboFor(A_MAT_PREVIEW_SHAPE)->getText(), "Sphere");
    EXPECT_EQ(page.comboFor(A_TEX_PREVIEW_SHAPE)->getText(), "Plane");
    // Compared with a tolerance because the attribute is a float in pixels per metre, and its
    // conversion need not give exactly 96.
    EXPECT_NEAR(page.boxFor(A_MAT_PREVIEW_DPI)->getValue(), 96.0, 1e-3);
    EXPECT_EQ(page.boxFor(A_MAT_PREVIEW_SAMPLES_PER_PIXEL)->getValue(), 64);
    EXPECT_FALSE(page.toggleFor(A_SCRIPT_DEVELOPER_MODE)->getToggleState());
    EXPECT_FALSE(page.statisticsToggle().getToggleState());
    EXPECT_FALSE(page.statisticsToggle().isEnabled());
    EXPECT_EQ(page.boxFor(A_MAX_CONCURRENT_NIM_UPLOADS)->getValue(), 2);
    EXPECT_EQ(page.calculateButton().getButtonText(), juce::String::fromUTF8("Calculate\xe2\x80\xa6"));
}

TEST_F(ApplicationPreferencesTest, StoringKeepsTheDensityExactAndClampsOrKeepsOddValues)
{
    // Taken before the page touches the node, to be compared bit for bit after the round trip.
    const float density = stored(A_MAT_PREVIEW_DPI).getFloat();
    // Integer boxes clamp to their range, so 20000 becomes 10000 and 0 uploads become 1. The
    // combos have no range: 3 and 7 match no item and must come through unchanged.
    stored(A_UNDO_STEPS_COUNT).setInt(20000);
    stored(A_MAX_CONCURRENT_NIM_UPLOADS).setInt(0);
    stored(A_COLOR_PICKER_SPACE).setInt(3);
    stored(A_MAT_PREVIEW_SHAPE).setInt(7);
    ApplicationPreferencesComponent page(local);
    page.loadSettings();
    EXPECT_EQ(page.boxFor(A_UNDO_STEPS_COUNT)->getValue(), 10000);
    EXPECT_EQ(page.boxFor(A_MAX_CONCURRENT_NIM_UPLOADS)->getValue(), 1);
    // No item has id 3, so the combo shows no text, yet it still remembers the value for storing.
    EXPECT_EQ(page.comboFor(A_COLOR_PICKER_SPACE)->getText(), "");
    page.storeSettings();
    EXPECT_EQ(stored(A_MAT_PREVIEW_DPI).getFloat(), density) << "written back as the stored float";
    EXPECT_EQ(stored(A_UNDO_STEPS_COUNT).getInt(), 10000);
    EXPECT_EQ(stored(A_MAX_CONCURRENT_NIM_UPLOADS).getInt(), 1);
    EXPECT_EQ(stored(A_COLOR_PICKER_SPACE).getInt(), 3) << "an unlisted value is kept, not written as 0";
    EXPECT_EQ(stored(A_MAT_PREVIEW_SHAPE).getInt(), 7);
}

TEST_F(ApplicationPreferencesTest, TheScriptDirectoryIsStoredAbsoluteAndARelativeOneIsRefused)
{
    struct Case
    {
        const char* typed;
        const char* written;
        const char* shownAfter;
    };
    // The field and the attribute may differ afterwards: the trailing slash goes from the stored
    // path but stays in the field. A refused relative path does the reverse and resets the field
    // to the stored directory.
    const Case cases[] = {
        {"/tmp/scripts/", "/tmp/scripts", "/tmp/scripts/"},
        {"", "", ""},
        {"scripts/mine", "/stored", "/stored"},
    };
    for (const Case& c : cases)
    {
        // Set again for each case, because the previous one may have overwritten or cleared it.
        stored(A_SCRIPT_DIRECTORY).setString("/stored");
        ApplicationPreferencesComponent page(local);
        page.loadSettings();
        page.scriptDirectoryField().setText(c.typed, false);
        page.storeSettings();
        EXPECT_STREQ(stored(A_SCRIPT_DIRECTORY).getString(), c.written) << c.typed;
        EXPECT_EQ(page.scriptDirectoryField().getText(), c.shownAfter) << c.typed;
    }
}

// "Calculate…" runs the calculator modally on the page's density; Escape still takes its value.
TEST_F(ApplicationPreferencesTest, EscapeFromTheCalculatorStillCopiesItsValue)
{
    ApplicationPreferencesComponent page(local);
    page.loadSettings();
    guiTest::TestWindow window(page, 540, 620);
    // Guards against a dialog that never closes, which would otherwise block the run inside the
    // modal loop.
    guiTest::ModalWatchdog watchdog(guiTest::displayWait);
    std::string title;
    // Has to be registered before the click: once the dialog is open, the calling code is stuck in
    // its modal loop and only this callback can act on it.
    guiTest::actWhen(
        [] {
            auto* calculator = guiTest::findOnDesktop<juce::DialogWindow>();
            // Waits for an active window, since the key press below needs one, and for the
            // calculator inside it.
            return calculator != nullptr && guiTest::windowIsActive(*calculator) &&
                   guiTest::findChild<ResolutionCalculatorComponent>(*calculator) != nullptr;
        },
        [&title] {
            auto* dialog = guiTest::findOnDesktop<juce::DialogWindow>();
            title = dialog->getName().toStdString();
            // 150 differs from the default of 96, so finding it in the page's box proves that the
            // value was copied.
            guiTest::findChild<ResolutionCalculatorComponent>(*dialog)->densityBox().setValue(150, true);
            guiTest::pressKeysUntilClosed(*dialog, "Escape");
        },
        "the calculator");
    page.calculateButton().triggerClick();
    // The click is posted, so the dialog opens, is closed and hands over its value while messages
    // are pumped here.
    guiTest::pumpUntil([&] { return page.boxFor(A_MAT_PREVIEW_DPI)->getValue() == 150; });
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(title, "Calculate pixel density");
    EXPECT_EQ(page.boxFor(A_MAT_PREVIEW_DPI)->getValue(), 150);
}
} // namespace applicationPreferencesTest
