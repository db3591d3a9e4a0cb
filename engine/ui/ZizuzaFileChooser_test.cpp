#include "ui/ZizuzaFileChooser.h"

#include <gtest/gtest.h>
#include <atomic>

#include <functional>
#include <memory>
#include <thread>

#include "base/FileDialogs.h"
#include "base/FileName.h"
#include "ui/GuiTestSupport.h"

namespace zizuzaFileChooserTest
{
using namespace guiTest;

// Acts in the toolkit's dialog from a second thread while the dialog's modal loop runs on the
// message thread: it asks the message thread where a part of the dialog is, then uses xdotool.
class DialogActor
{
public:
    explicit DialogActor(std::function<void(DialogActor&)> script) : worker([this, script] { script(*this); }) {}
    ~DialogActor() { worker.join(); }

    // The screen centre of the dialog's first component of type T whose text or name matches,
    // waiting up to five seconds for the dialog to appear.
    template <typename T>
    std::string centreOf(const juce::String& text, int attempts = 100)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            // Shared with the message thread, which may answer after this thread gave up.
            struct Answer
            {
                std::string found;
                juce::WaitableEvent done;
            };
            auto answer = std::make_shared<Answer>();
            juce::MessageManager::callAsync([answer, text] {
                if (auto* dialog = findOnDesktop<juce::FileChooserDialogBox>())
                    if (T* part = findMatching<T>(*dialog, text))
                    {
                        const juce::Point<int> centre = part->getScreenBounds().getCentre();
                        answer->found = std::to_string(centre.x) + " " + std::to_string(centre.y);
                    }
                answer->done.signal();
            });
            answer->done.wait(2000);
            if (!answer->found.empty())
                return answer->found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // Waits (up to about ten seconds) until the open dialog meets the condition, or until no
    // dialog is open when the condition is null. Fixed pauses between the steps were too short
    // on a loaded machine, where the browser scans its folder on a thread of its own.
    bool waitForDialog(std::function<bool(juce::FileChooserDialogBox&)> condition, int attempts = 200)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            struct Answer
            {
                std::atomic<bool> met{false};
                juce::WaitableEvent done;
            };
            auto answer = std::make_shared<Answer>();
            juce::MessageManager::callAsync([answer, condition] {
                auto* dialog = findOnDesktop<juce::FileChooserDialogBox>();
                answer->met = condition ? dialog != nullptr && condition(*dialog) : dialog == nullptr;
                answer->done.signal();
            });
            // The dialog runs a modal loop of its own: a message thread that does not answer
            // has left it, so no dialog is open.
            if (!answer->done.wait(2000))
                return !condition;
            if (answer->met)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The dialog's file browser shows the folder.
    static std::function<bool(juce::FileChooserDialogBox&)> showsFolder(const juce::File& folder)
    {
        return [folder](juce::FileChooserDialogBox& dialog) {
            auto* browser = findMatching<juce::FileBrowserComponent>(dialog, "");
            return browser != nullptr && browser->getRoot() == folder;
        };
    }

    // A dialog left open by a failed step would block the test for good.
    void cancelIfStillOpen()
    {
        if (waitForDialog(nullptr))
            return;
        const std::string cancel = centreOf<juce::TextButton>("Cancel", 2);
        if (!cancel.empty())
            act("mousemove " + cancel + " click 1");
    }

    static void act(const std::string& arguments)
    {
        std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

private:
    std::thread worker;

    template <typename T>
    static T* findMatching(juce::Component& parent, const juce::String& text)
    {
        for (juce::Component* child : parent.getChildren())
        {
            if (auto* part = dynamic_cast<T*>(child))
                if (text.isEmpty() || matches(*part, text))
                    return part;
            if (T* deeper = findMatching<T>(*child, text))
                return deeper;
        }
        return nullptr;
    }
    static bool matches(juce::Button& button, const juce::String& text) { return button.getButtonText() == text; }
    static bool matches(juce::Component& component, const juce::String& text) { return component.getName() == text; }
};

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
};

TEST_F(ZizuzaFileChooserTest, ThePreferenceChoosesTheToolkitsOwnDialog)
{
    EXPECT_FALSE(ZizuzaFileChooser::useNativeFileDialog());
    setLocalPreference(A_USE_NATIVE_FILE_DIALOG, true);
    EXPECT_TRUE(ZizuzaFileChooser::useNativeFileDialog());
}

TEST_F(ZizuzaFileChooserTest, APathTypedIntoTheToolkitsDialogComesBack)
{
    const std::string path = scene.getFile().getFullPathName().toStdString();
    std::string chosen;
    bool accepted = false;
    {
        DialogActor actor([&](DialogActor& self) {
            DialogActor::act("mousemove " + self.centreOf<juce::TextEditor>("") + " click 1");
            DialogActor::act("type --delay 10 '" + path + "'");
            // The first Return moves to the file's folder, the second opens the file.
            DialogActor::act("key Return");
            self.waitForDialog(DialogActor::showsFolder(juce::File(path).getParentDirectory()));
            DialogActor::act("key Return");
            self.cancelIfStillOpen();
        });
        accepted = fileDialogs()->chooseFileToOpen("Open scene", FileName(), "*.rvs", chosen);
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(chosen, path);
}

TEST_F(ZizuzaFileChooserTest, CancelGivesFalse)
{
    std::string chosen = "untouched";
    bool accepted = true;
    {
        DialogActor actor([](DialogActor& self) {
            DialogActor::act("mousemove " + self.centreOf<juce::TextButton>("Cancel") + " click 1");
            self.cancelIfStillOpen();
        });
        accepted = fileDialogs()->chooseFileToOpen("Open scene", FileName(), "*.rvs", chosen);
    }
    EXPECT_FALSE(accepted);
    EXPECT_EQ(chosen, "untouched");
}
} // namespace zizuzaFileChooserTest
