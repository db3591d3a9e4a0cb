#include "ui/ZizuzaFileChooser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/FileDialogs.h"
#include "base/FileName.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"

namespace zizuzaFileChooserTest
{
using namespace guiTest;

// The user acts in the toolkit's dialog from the message loop, which the dialog's modal loop
// runs; a dialog nobody answered ends when the watchdog's time is up, and the test fails.
class ZizuzaFileChooserTest : public GuiAppTest
{
protected:
    juce::TemporaryFile scene{".rvs"};

    void SetUp() override
    {
        GuiAppTest::SetUp();
        setLocalPreference(A_USE_NATIVE_FILE_DIALOG, false);
        ASSERT_TRUE(scene.getFile().replaceWithText("<scene/>"));
    }

    static bool chooseScene(std::string& chosen)
    {
        const ModalWatchdog watchdog(4 * displayWait);
        return fileDialogs()->chooseFileToOpen("Open scene", FileName(), "*.rvs", chosen);
    }
};

TEST_F(ZizuzaFileChooserTest, ThePreferenceChoosesTheToolkitsOwnDialog)
{
    EXPECT_FALSE(ZizuzaFileChooser::useNativeFileDialog());
    setLocalPreference(A_USE_NATIVE_FILE_DIALOG, true);
    EXPECT_TRUE(ZizuzaFileChooser::useNativeFileDialog());
}

TEST_F(ZizuzaFileChooserTest, APathTypedIntoTheToolkitsDialogComesBack)
{
    // The first Return moves to the file's folder, the second opens the file.
    actOnDialog<juce::FileChooserDialogBox>([this](juce::FileChooserDialogBox& dialog) {
        typePathIntoChooser(dialog, scene.getFile(), [](juce::FileChooserDialogBox&) { xdotool("key Return"); });
    });
    std::string chosen;
    EXPECT_TRUE(chooseScene(chosen));
    EXPECT_EQ(chosen, scene.getFile().getFullPathName().toStdString());
}

TEST_F(ZizuzaFileChooserTest, CancelGivesFalse)
{
    actOnDialog<juce::FileChooserDialogBox>(
        [](juce::FileChooserDialogBox& dialog) { clickDialogButton(dialog, "Cancel"); });
    std::string chosen = "untouched";
    EXPECT_FALSE(chooseScene(chosen));
    EXPECT_EQ(chosen, "untouched");
}
} // namespace zizuzaFileChooserTest
