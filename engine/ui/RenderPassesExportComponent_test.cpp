// The render passes export dialog on a virtual display, driven as a user drives it: the dialog
// runs modally on the message thread while a second thread looks at the screen (through the
// message thread) and clicks and types with xdotool.

#include "ui/RenderPassesExportComponent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "image/ImageFileTestSupport.h"
#include "render/MultiLayerExrExporter.h"
#include "render/RenderEngine.h"
#include "render/RenderedPassesTestSupport.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/RenderPassesTableModel.h"

namespace renderPassesExportDialogTest
{
// Asks the message thread (which may be in a modal loop) and waits for its answer; none when
// it does not answer in time (the dialog's modal loop has ended).
template <typename Result>
std::optional<Result> askMessageThread(std::function<Result()> question)
{
    struct Answer
    {
        std::mutex lock;
        Result value{};
        juce::WaitableEvent done;
    };
    auto answer = std::make_shared<Answer>();
    juce::MessageManager::callAsync([answer, question] {
        Result value = question();
        std::lock_guard<std::mutex> guard(answer->lock);
        answer->value = std::move(value);
        answer->done.signal();
    });
    if (!answer->done.wait(5000))
        return std::nullopt;
    std::lock_guard<std::mutex> guard(answer->lock);
    return answer->value;
}

// Waits (asking every 50 ms, up to the bound) until the condition holds on the message thread;
// false at once when the message thread no longer answers.
bool waitOnScreen(std::function<bool()> condition, int bound = guiTest::displayWait)
{
    const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(bound);
    while (juce::Time::getMillisecondCounter() <= end)
    {
        const std::optional<bool> met = askMessageThread<bool>(condition);
        if (!met)
            return false;
        if (*met)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Whether the message thread has handled everything posted so far, and what that posted in turn.
bool messagesHandled()
{
    return askMessageThread<bool>([] { return true; }).value_or(false) &&
           askMessageThread<bool>([] { return true; }).value_or(false);
}

template <typename Window>
Window* topWindow(const juce::String& name = {})
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Window*>(juce::Desktop::getInstance().getComponent(i)))
            if (name.isEmpty() || window->getName() == name)
                return window;
    return nullptr;
}

template <typename Part>
Part* partIn(juce::Component& parent, const std::function<bool(Part&)>& matches)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* part = dynamic_cast<Part*>(child))
            if (matches(*part))
                return part;
        if (Part* deeper = partIn<Part>(*child, matches))
            return deeper;
    }
    return nullptr;
}

// Clicks the middle of the first showing part of the type that matches, in the first top-level
// window of the type, as a user would: a gesture started on the message thread, which aims again
// should the window manager move the window. Returns once the click has arrived; false when
// there is no such part or the click did not arrive.
template <typename Window, typename Part>
bool clickOn(std::function<bool(Part&)> matches)
{
    const std::shared_ptr<guiTest::PointerGesture> gesture =
        askMessageThread<std::shared_ptr<guiTest::PointerGesture>>(
            [matches]() -> std::shared_ptr<guiTest::PointerGesture> {
                Window* window = topWindow<Window>();
                Part* part = window != nullptr ? partIn<Part>(*window, matches) : nullptr;
                if (part == nullptr || !part->isShowing())
                    return nullptr;
                return guiTest::clickPart(*part);
            })
            .value_or(nullptr);
    return gesture != nullptr && waitOnScreen([gesture] { return gesture->finished(); }) &&
           askMessageThread<bool>([gesture] { return gesture->arrived(); }).value_or(false);
}

template <typename Window>
bool clickButton(const juce::String& text)
{
    return clickOn<Window, juce::Button>([text](juce::Button& button) { return button.getButtonText() == text; });
}

// Whether the part lies inside its window as the screen shows the window. A loaded window manager
// may keep a window at the size it first mapped while the toolkit has laid it out larger (a
// message box grows as it lays its buttons out): the window is then asked for its size again.
bool shownWhole(juce::Component& window, juce::Component& part)
{
    juce::ComponentPeer* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    if (peer->getBounds() != window.getScreenBounds())
    {
        peer->setBounds(window.getScreenBounds(), false);
        return false;
    }
    return peer->getBounds().contains(part.getScreenBounds());
}

// Clicks the button once its window shows it, and waits until the screen shows the click's effect.
// Until the button lies inside the window on the screen a click at its place lands on whatever is
// behind.
template <typename Window>
bool clickButtonUntil(const juce::String& text, std::function<bool()> shows)
{
    const bool shown = waitOnScreen([text] {
        Window* window = topWindow<Window>();
        return window != nullptr && partIn<juce::Button>(*window, [text, window](juce::Button& button) {
                                        return button.isShowing() && button.getButtonText() == text &&
                                               shownWhole(*window, button);
                                    }) != nullptr;
    });
    return shown && clickButton<Window>(text) && waitOnScreen(shows);
}

// Waits until the window manager shows the window of the type in front, raising it first: a
// message box opened while a chooser closes can end up behind the dialog it belongs to, where a
// user would see nothing to click.
template <typename Window>
bool bringToFront()
{
    const bool raised = askMessageThread<bool>([] {
                            Window* window = topWindow<Window>();
                            if (window != nullptr)
                                window->toFront(true);
                            return window != nullptr;
                        }).value_or(false);
    return raised && waitOnScreen([] {
               Window* window = topWindow<Window>();
               return window != nullptr && guiTest::windowIsActive(*window);
           });
}

RenderPassesExportComponent* exportDialog()
{
    auto* dialog = topWindow<juce::DialogWindow>("Render Passes Export");
    return dialog != nullptr ? dynamic_cast<RenderPassesExportComponent*>(dialog->getContentComponent()) : nullptr;
}

// The number of passes ticked in the open dialog (-1 without a dialog).
int tickedPasses()
{
    RenderPassesExportComponent* dialog = exportDialog();
    if (dialog == nullptr)
        return -1;
    const MultiLayerExrExporter names(*RenderEngine::instance()->renderTarget(), FileName("/tmp/names.exr"), false,
                                      ExrCompressionType::ZIP, false, {}, false);
    std::vector<RenderPassExport> ticked;
    dialog->tableModel().exportSelection(names, ticked);
    return int(ticked.size());
}

// What the user saw, gathered on the acting thread and checked on the test thread.
struct Observations
{
    bool dialogShowedThePasses = false;
    bool screenshotSaved = false;
    bool unticked = false;
    bool fileChooserOpened = false;
    bool nameTyped = false;
    juce::String alertTitle;
    juce::String alertText;
    bool cancelledChooserClosed = false;
    bool alertAfterCancel = true;
    bool ticked = false;
    bool directoryChooserOpened = false;
    bool closed = false;
};

class RenderPassesExportDialogTest : public renderedPassesTest::RenderedPassesTest
{
protected:
    void TearDown() override
    {
        guiTest::endRunningActions();
        RenderedPassesTest::TearDown();
    }

    void SetUp() override
    {
        ASSERT_TRUE(guiTest::VirtualDisplay::instance().ready())
            << "no virtual display (Xvfb and openbox are test packages)";
        RenderedPassesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        guiTest::keepToolkitAwake();
        guiTest::setLocalPreference(A_USE_NATIVE_FILE_DIALOG, false);
        // The choosers open in the folder the last render was saved to.
        guiTest::writeLocalPreference(A_LAST_RENDER_DIRECTORY, [this](AttributeValue& stored) {
            stored.setString(folder.file("").toString().c_str());
        });
    }

    imageFileTest::ScratchFolder folder;
};

TEST_F(RenderPassesExportDialogTest, AUserExportsNothingThenCancelsThenExportsEveryPass)
{
    renderedTarget();
    const juce::File screenshot =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("render_passes_export_dialog.png");
    Observations seen;
    std::thread user([&] {
        seen.dialogShowedThePasses = waitOnScreen([] {
            RenderPassesExportComponent* dialog = exportDialog();
            return dialog != nullptr && dialog->isShowing() && dialog->tableModel().getNumRows() == 3;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        seen.screenshotSaved = askMessageThread<bool>([&] {
                auto* dialog = topWindow<juce::DialogWindow>("Render Passes Export");
                if (dialog == nullptr)
                    return false;
                screenshot.deleteFile();
                juce::FileOutputStream out(screenshot);
                const juce::Image shown = dialog->createComponentSnapshot(dialog->getLocalBounds(), true, 1.0f);
                return out.openedOk() && juce::PNGImageFormat().writeImageToStream(shown, out);
            }).value_or(false);
        const auto chooserOpen = [](const char* title) {
            return [title] { return topWindow<juce::FileChooserDialogBox>(title) != nullptr; };
        };
        const auto noChooser = [] { return topWindow<juce::FileChooserDialogBox>() == nullptr; };

        // Nothing ticked: the file is chosen, then the export fails with a message box.
        seen.unticked = clickButtonUntil<juce::DialogWindow>("Unselect all", [] { return tickedPasses() == 0; });
        seen.fileChooserOpened = clickButtonUntil<juce::DialogWindow>("Export", chooserOpen("Choose Output File"));
        const auto nameBox = [](juce::TextEditor& box) { return !box.isReadOnly(); };
        const bool nameBoxHasKeys =
            clickOn<juce::FileChooserDialogBox, juce::TextEditor>(nameBox) && waitOnScreen([nameBox] {
                auto* chooser = topWindow<juce::FileChooserDialogBox>();
                juce::TextEditor* box = chooser != nullptr ? partIn<juce::TextEditor>(*chooser, nameBox) : nullptr;
                return box != nullptr && box->hasKeyboardFocus(false) && guiTest::applicationHasKeys();
            });
        if (nameBoxHasKeys)
        {
            guiTest::xdotool("key ctrl+a type --delay 10 'nothing'");
            seen.nameTyped = waitOnScreen([] {
                auto* chooser = topWindow<juce::FileChooserDialogBox>();
                return chooser != nullptr && partIn<juce::TextEditor>(*chooser, [](juce::TextEditor& box) {
                                                 return box.getText() == "nothing";
                                             }) != nullptr;
            });
        }
        clickButtonUntil<juce::FileChooserDialogBox>("Save", noChooser);
        waitOnScreen([] { return topWindow<juce::AlertWindow>() != nullptr; });
        askMessageThread<bool>([&] {
            if (auto* alert = topWindow<juce::AlertWindow>())
            {
                seen.alertTitle = alert->getName();
                seen.alertText = alert->getDescription();
            }
            return true;
        });
        bringToFront<juce::AlertWindow>();
        clickButtonUntil<juce::AlertWindow>("OK", [] { return topWindow<juce::AlertWindow>() == nullptr; });

        // A cancelled chooser: no export and no message.
        clickButtonUntil<juce::DialogWindow>("Export", chooserOpen("Choose Output File"));
        seen.cancelledChooserClosed = clickButtonUntil<juce::FileChooserDialogBox>("Cancel", noChooser);
        // A message would come from what the closed chooser ended, by the time that was handled.
        seen.alertAfterCancel =
            !messagesHandled() ||
            askMessageThread<bool>([] { return topWindow<juce::AlertWindow>() != nullptr; }).value_or(true);

        // Every pass as a file of its own, into the chosen folder.
        seen.ticked = clickButtonUntil<juce::DialogWindow>("Select all", [] { return tickedPasses() == 3; });
        clickButtonUntil<juce::DialogWindow>("Export render passes as discrete files", [] {
            RenderPassesExportComponent* dialog = exportDialog();
            return dialog != nullptr &&
                   partIn<juce::TextEditor>(*dialog, [](juce::TextEditor& box) { return box.isEnabled(); });
        });
        seen.directoryChooserOpened =
            clickButtonUntil<juce::DialogWindow>("Export", chooserOpen("Choose Output Directory"));
        clickButtonUntil<juce::FileChooserDialogBox>("Open", noChooser);
        // Once the dialog closes the message thread leaves its modal loop and answers no more.
        const auto dialogGone = [] { return !askMessageThread<bool>([] { return exportDialog() != nullptr; }).value_or(false); };
        clickButton<juce::DialogWindow>("Close");
        seen.closed = dialogGone();
        // A failed step must not leave a window that blocks the test for good.
        for (int attempt = 0; attempt < 3 && !dialogGone(); ++attempt)
        {
            bringToFront<juce::AlertWindow>();
            clickButton<juce::AlertWindow>("OK");
            clickButton<juce::FileChooserDialogBox>("Cancel");
            clickButton<juce::DialogWindow>("Close");
        }
        // The user is done: what still waits for them ends, so the test fails rather than waits.
        if (!dialogGone())
            juce::MessageManager::callAsync([] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
    });
    showRenderPassesExportDialog();
    user.join();

    EXPECT_TRUE(seen.dialogShowedThePasses);
    EXPECT_TRUE(seen.screenshotSaved);
    std::cout << "dialog screenshot: " << screenshot.getFullPathName() << std::endl;
    EXPECT_TRUE(seen.unticked);
    EXPECT_TRUE(seen.fileChooserOpened);
    EXPECT_TRUE(seen.nameTyped);
    EXPECT_EQ(seen.alertTitle, "Export Error");
    EXPECT_TRUE(seen.alertText.contains("no render passes to export")) << seen.alertText;
    EXPECT_FALSE(folder.file("nothing.exr").exists());
    EXPECT_TRUE(seen.cancelledChooserClosed);
    EXPECT_FALSE(seen.alertAfterCancel);
    EXPECT_TRUE(seen.ticked);
    EXPECT_TRUE(seen.directoryChooserOpened);
    EXPECT_TRUE(seen.closed);
    // The default image type is untonemapped EXR.
    for (const char* name : {"pass Beauty.exr", "pass Diffuse direct.exr", "pass Reflection direct.exr"})
        EXPECT_TRUE(folder.file(name).existsAsFile()) << name;
    EXPECT_EQ(folder.file("").toJuceFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 3);
}
TEST_F(RenderPassesExportDialogTest, TheDiscreteFileOptionsFollowTheirToggle)
{
    RenderPassesExportComponent dialog(idleTarget());
    EXPECT_EQ(dialog.getWidth(), 500);
    EXPECT_EQ(dialog.getHeight(), 670);
    std::vector<juce::ComboBox*> boxes;
    for (juce::Component* child : dialog.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*>(child))
            boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 2u);
    juce::ComboBox& compression = *boxes[0];
    juce::ComboBox& imageType = *boxes[1];
    auto* fileTemplate = guiTest::findChild<juce::TextEditor>(dialog, "file prefix");
    ASSERT_NE(fileTemplate, nullptr);
    juce::Button* discrete = partIn<juce::Button>(
        dialog, [](juce::Button& button) { return button.getButtonText() == "Export render passes as discrete files"; });
    ASSERT_NE(discrete, nullptr);

    EXPECT_EQ(compression.getSelectedId(), 4);
    EXPECT_EQ(compression.getText(), "ZIP (lossless)");
    EXPECT_EQ(compression.getNumItems(), 8);
    EXPECT_EQ(imageType.getSelectedId(), 4);
    EXPECT_EQ(imageType.getText(), "EXR (untonemapped)");
    EXPECT_EQ(fileTemplate->getText(), "pass %l.%e");
    EXPECT_EQ(fileTemplate->getBounds(), juce::Rectangle<int>(152, 600, 312, 20));
    for (bool on : {true, false})
    {
        discrete->triggerClick();
        ASSERT_TRUE(guiTest::handlePostedMessages());
        EXPECT_EQ(discrete->getToggleState(), on);
        EXPECT_EQ(imageType.isEnabled(), on);
        EXPECT_EQ(fileTemplate->isEnabled(), on);
        EXPECT_EQ(fileTemplate->findColour(juce::TextEditor::textColourId),
                  juce::Colour(on ? 0xffe5e5e5 : 0xff555555));
    }
}
} // namespace renderPassesExportDialogTest
