/*
 * Tests the background dialog by itself, then the background that the viewport draws from the same
 * settings node. Most tests create the component without a window, answer its file browser with a
 * prepared path, click its buttons by name and compare the node's two attributes. The drawing
 * tests show a fully transparent image, so that a pixel of the view gives the background's colour.
 * The file browser's answer and the current project are shared state, so the fixture removes the
 * answer after each test.
 */
#include "ui/viewport/SetBackgroundComponent.h"

#include <gtest/gtest.h>

#include "base/FileBrowser.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ProjectSettingsGraph.h"
#include "project/ProjectManager.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/viewport/ViewportTestSupport.h"

namespace setBackgroundTest
{
using namespace viewportTest;

class SetBackgroundComponentTest : public ViewportTest
{
protected:
    // Supplies a unique path that SetUp turns into a directory. JUCE's own clean-up deletes a
    // single file, so TearDown removes the directory with its contents.
    juce::TemporaryFile folder;

    void SetUp() override
    {
        ViewportTest::SetUp();
        folder.getFile().createDirectory();
    }

    void TearDown() override
    {
        // The replaced browser is global; left in place, it would answer for later tests too.
        setFileBrowser({});
        folder.getFile().deleteRecursively();
        ViewportTest::TearDown();
    }

    // Looked up in the current project at each call, so no test holds on to a node of an earlier
    // project.
    static Node* settings() { return ProjectManager::instance()->project->settingsGraph->projectSettingsNode(); }

    // The result of find is used unchecked here and in storedPath(), so the settings node has to
    // carry both attributes.
    static bool useFlag() { return settings()->attributes().find(A_USE_BACKGROUND_IMAGE)->getBool(); }
    static std::string storedPath() { return settings()->attributes().find(A_BACKGROUND_IMAGE_PATH)->getString(); }

    // An image made by ImageMagick's convert from its arguments.
    std::string imageFile(const std::string& name, const std::string& arguments, const std::string& format = {})
    {
        const std::string path = folder.getFile().getChildFile(name).getFullPathName().toStdString();
        // The command goes through the shell. The path is quoted here, but the arguments are not,
        // so callers quote colours with brackets themselves, as in xc:'rgb(0,0,255)'. A format
        // such as PNG32: stands directly before the path, where convert reads it as the output
        // format.
        const std::string command = "convert " + arguments + " " + format + "'" + path + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
        return path;
    }

    static void answerBrowseWith(const std::string& path)
    {
        // The path is captured by value because the browser is called after this function has
        // returned. It also checks that the dialog asks with the right title and directory
        // preference.
        setFileBrowser([path](const FileBrowseRequest& request) {
            EXPECT_EQ(request.title, "Load Background Image\xe2\x80\xa6");
            EXPECT_EQ(request.directoryPreference, A_LAST_IMAGE_DIRECTORY);
            return FileName(path);
        });
    }

    template <typename T>
    static T& child(juce::Component& dialog, const char* name)
    {
        T* found = guiTest::findChild<T>(dialog, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    static void click(juce::Component& dialog, const char* name)
    {
        // triggerClick only posts the click, so the messages have to be handled before its effect
        // can be checked.
        child<juce::Button>(dialog, name).triggerClick();
        guiTest::handlePostedMessages();
    }

    // A transparent image in the viewport: the background shows where it is.
    void showTransparentImage(std::int32_t mode)
    {
        openViewport(mode);
        RefPtr<RenderResult> clear =
            makeResult(LDR_RGBA, 64, 48, [](unsigned, unsigned, float* rgba) { rgba[3] = 0; });
        clear->alphaChannel = true;
        show(clear);
    }

    juce::Colour shownAt(int x, int y, const std::function<bool(juce::Colour)>& expected)
    {
        juce::Colour last;
        // The latest pixel is kept whether it matches or not, so a failing test can report the
        // colour that was really there.
        drawn(64, 48, [&](const juce::Image& shot) {
            const juce::Point<int> p = viewPointOf(x, y);
            last = shot.getPixelAt(p.x, p.y);
            return expected(last);
        });
        return last;
    }
};

TEST_F(SetBackgroundComponentTest, ANewProjectShowsNoImageAndTheToggleOff)
{
    SetBackgroundComponent dialog(settings());
    EXPECT_EQ(dialog.getWidth(), 560);
    EXPECT_EQ(dialog.getHeight(), 74);
    EXPECT_EQ(dialog.getName(), "SetBackgroundComponent");
    EXPECT_EQ(child<juce::Label>(dialog, "pathlabel").getText(), "Background image:   ");
    EXPECT_FALSE(child<juce::ToggleButton>(dialog, "usetickbox").getToggleState());
    // The width of 560 less 230 puts the Apply button at x = 330.
    EXPECT_EQ(child<juce::TextButton>(dialog, "applybutton").getBounds(), juce::Rectangle<int>(330, 40, 100, 24));
    EXPECT_EQ(child<juce::TextButton>(dialog, "setbutton").getButtonText(), "...");
}

TEST_F(SetBackgroundComponentTest, AChosenFileTicksTheToggleAndCancelLeavesTheNode)
{
    const std::string png = imageFile("chosen.png", "-size 8x8 xc:red");
    answerBrowseWith(png);
    SetBackgroundComponent dialog(settings());
    click(dialog, "setbutton");
    EXPECT_TRUE(child<juce::ToggleButton>(dialog, "usetickbox").getToggleState());
    // The whole text is compared, and a chosen path follows two spaces where the constructor's
    // text has three.
    EXPECT_EQ(child<juce::Label>(dialog, "pathlabel").getText(), "Background image:  " + juce::String(png));
    EXPECT_FALSE(useFlag()) << "nothing is written before Apply";
    // No dialog window surrounds the component here, so Cancel just refreshes the backgrounds and
    // the component stays usable.
    click(dialog, "cancelbutton");
    EXPECT_FALSE(useFlag());
    EXPECT_EQ(storedPath(), "");
}

TEST_F(SetBackgroundComponentTest, AMissingFileGivesAFileError)
{
    const char* const relativeError = "FileName::existsAsFile() can be called only on absolute file names";
    // A relative name is no file either, and says why in the log.
    for (const std::string& missing :
         {folder.getFile().getChildFile("gone.png").getFullPathName().toStdString(), std::string("gone.png")})
    {
        SCOPED_TRACE(missing);
        // The log is emptied in each round, so the count below belongs to this file name alone.
        renderEngineTest::LineLog::instance().clear();
        answerBrowseWith(missing);
        SetBackgroundComponent dialog(settings());
        click(dialog, "setbutton");
        juce::AlertWindow* alert = nullptr;
        // The error box is shown asynchronously, so it has to be waited for after the click.
        ASSERT_TRUE(
            guiTest::pumpUntil([&] { return (alert = guiTest::findOnDesktop<juce::AlertWindow>()) != nullptr; }));
        EXPECT_EQ(alert->getName(), "File Error");
        EXPECT_EQ(alert->getDescription(), "File Error. Could not find file '" + juce::String(missing) + "'.");
        EXPECT_FALSE(child<juce::ToggleButton>(dialog, "usetickbox").getToggleState());
        EXPECT_EQ(dialog.path(), "");
        // The absolute name starts with a slash and logs nothing; the relative one logs the error
        // once.
        EXPECT_EQ(renderEngineTest::LineLog::instance().count(relativeError), missing[0] == '/' ? 0 : 1);
        alert->exitModalState(0);
        // The box has to be gone before the next round, which would otherwise find this one and
        // not its own.
        guiTest::pumpUntil([] { return guiTest::findOnDesktop<juce::AlertWindow>() == nullptr; });
    }
}

TEST_F(SetBackgroundComponentTest, ToggleOffAndApplyKeepsThePathAndShowsTheCheckerboard)
{
    const std::string png = imageFile("blue.png", "-size 16x16 xc:'rgb(0,0,255)'");
    showTransparentImage(softwareMode);
    answerBrowseWith(png);
    {
        // This dialog ends with the block. The one created further down therefore starts from what
        // Apply stored: the path and a ticked toggle.
        SetBackgroundComponent dialog(settings());
        click(dialog, "setbutton");
        click(dialog, "applybutton");
    }
    EXPECT_TRUE(useFlag());
    EXPECT_EQ(storedPath(), png);
    EXPECT_TRUE(near(shownAt(1, 1, [](juce::Colour c) { return near(c, 0, 0, 255); }), 0, 0, 255));

    SetBackgroundComponent dialog(settings());
    // The toggle is on, so one click turns it off; the path is left untouched.
    child<juce::ToggleButton>(dialog, "usetickbox").triggerClick();
    guiTest::handlePostedMessages();
    click(dialog, "applybutton");
    EXPECT_FALSE(useFlag());
    EXPECT_EQ(storedPath(), png);
    // With the flag off, the same pixel shows the checkerboard's grey, compared with no tolerance.
    EXPECT_TRUE(near(shownAt(1, 1, [](juce::Colour c) { return near(c, 138, 138, 138, 0); }), 138, 138, 138, 0));
}

TEST_F(SetBackgroundComponentTest, ImageFilesAreDrawnCompositedOverBlack)
{
    struct Format
    {
        const char* name;
        std::string path;
        int expected[3];
        int tolerance;
    };
    // The expected colours follow from blending over black: at an alpha of 0.5, (200, 100, 50)
    // becomes (100, 50, 25). The EXR's floats are scaled to bytes with no gamma curve, so 0.25,
    // 0.5 and 0.75 become about 63, 127 and 191. JPEG is lossy and gets the widest tolerance.
    const Format formats[] = {
        {"PNG with alpha", imageFile("half.png", "-size 16x16 xc:'rgba(200,100,50,0.5)'", "PNG32:"), {100, 50, 25}, 2},
        {"JPEG", imageFile("green.jpg", "-size 16x16 xc:'rgb(30,160,90)' -quality 95"), {30, 160, 90}, 4},
        {"TIFF", imageFile("pink.tif", "-size 16x16 xc:'rgb(220,20,120)'"), {220, 20, 120}, 2},
        // Made by oiiotool: a 3 x 2 checker whose first pixel is (0.25, 0.5, 0.75, 1).
        {"EXR", std::string(ZIZUZA_RENDER_TEST_DATA) + "/oiio_rgba_float.exr", {63, 127, 191}, 3},
    };
    for (const std::int32_t mode : {softwareMode, openGlMode})
    {
        showTransparentImage(mode);
        for (const Format& format : formats)
        {
            SCOPED_TRACE(std::string(format.name) + (mode == softwareMode ? " in software" : " in OpenGL"));
            AttributeContainer& attributes = settings()->attributes();
            attributes.valueById(A_USE_BACKGROUND_IMAGE).setBool(true);
            attributes.valueById(A_BACKGROUND_IMAGE_PATH).setString(format.path.c_str());
            // The attributes were written straight to the node, without the dialog and its
            // refresh, so the viewport has to be told to read them again.
            viewport->updateBackground(settings());
            const juce::Colour shown = shownAt(2, 2, [&](juce::Colour c) {
                return near(c, format.expected[0], format.expected[1], format.expected[2], format.tolerance);
            });
            EXPECT_TRUE(near(shown, format.expected[0], format.expected[1], format.expected[2], format.tolerance))
                << shown.toDisplayString(true).toStdString();
        }
        // The viewport is closed here so that the next round can open one with the other drawer.
        closeViewport();
    }
}

// The context of a hidden drawer closes; the one made when it shows again still draws the
// project's background, not the checkerboard.
TEST_F(SetBackgroundComponentTest, TheOpenGlDrawerKeepsTheBackgroundWhenShownAgain)
{
    const std::string png = imageFile("blue.png", "-size 16x16 xc:'rgb(0,0,255)'");
    showTransparentImage(openGlMode);
    AttributeContainer& attributes = settings()->attributes();
    attributes.valueById(A_USE_BACKGROUND_IMAGE).setBool(true);
    attributes.valueById(A_BACKGROUND_IMAGE_PATH).setString(png.c_str());
    viewport->updateBackground(settings());
    const auto blue = [](juce::Colour c) { return near(c, 0, 0, 255); };
    // The background has to be seen before the window is hidden, or the last check would not show
    // that it came back.
    ASSERT_TRUE(blue(shownAt(1, 1, blue)));
    window->setVisible(false);
    // The closing context gives up its image.
    ASSERT_TRUE(guiTest::pumpUntil([&] { return viewport->drawer()->imageSize().x == 0; }));
    window->setVisible(true);
    window->toFront(true);
    EXPECT_TRUE(blue(shownAt(1, 1, blue))) << "the background after the window was shown again";
}

TEST_F(SetBackgroundComponentTest, TheDialogIsModalAndEscapeWritesNothing)
{
    // showDialog returns only when the dialog closes, so the watchdog has to be in place before
    // the modal loop starts.
    guiTest::ModalWatchdog watchdog(guiTest::displayWait);
    std::string title;
    // The key press is arranged beforehand and happens inside the modal loop. It waits for the
    // window to be active, since keys go to the active window.
    guiTest::actWhen(
        [] {
            auto* window = guiTest::findOnDesktop<juce::DialogWindow>();
            return window != nullptr && window->isShowing() && guiTest::windowIsActive(*window);
        },
        [&] {
            auto* window = guiTest::findOnDesktop<juce::DialogWindow>();
            // The title is copied now because the window is deleted before showDialog returns.
            title = window->getName().toStdString();
            EXPECT_FALSE(window->isResizable());
            guiTest::pressKeysUntilClosed(*window, "Escape");
        },
        "the background dialog");
    SetBackgroundComponent::showDialog(settings(), nullptr);
    EXPECT_EQ(title, "Set Background image");
    // Escape closes the window without passing through apply(), so the flag stays off.
    EXPECT_FALSE(useFlag());
}

} // namespace setBackgroundTest
