/*
 * Drives real dialogs from Lua scripts and compares the printed results. A dialogtest function
 * only schedules an action; the action runs later, while gui.showDialog keeps the message loop
 * going. A script therefore has to call the helper before the showDialog it is meant for, and one
 * helper call serves one dialog.
 */
#include "lua/gui/LuaDialogProperties.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "lua/gui/LuaGuiTestSupport.h"
#include "ui/GuiDialogTestSupport.h"
#include "ui/GuiTestSupport.h"
#include "ui/ZizuzaFileChooser.h"

namespace luaDialogTest
{

// The icon of the last alert window a test action found.
int lastAlertIcon = -1;

using guiTest::actOnDialog;
using guiTest::clickDialogButton;

// dialogtest.clickAlertButton(text [, shot]): once the alert window is on the screen, clicks its
// button of the text, or presses Escape when the text is empty; a screenshot to the path first
// when one is given.
int clickAlertButton(lua_State* L)
{
    const juce::String text = luaL_checkstring(L, 1);
    // A missing or nil second argument becomes the empty string, which stands for no screenshot.
    const std::string shot = luaL_optstring(L, 2, "");
    // The lambda holds copies of both strings because it runs after this function has returned to
    // the script.
    actOnDialog<juce::AlertWindow>(
        [text, shot](juce::AlertWindow& alert) {
            // Noted while the window exists; by the time the script can call alertIcon, the dialog
            // is closed.
            lastAlertIcon = int(alert.getAlertType());
            if (!shot.empty())
                std::system(("import -window root '" + shot + "' >/dev/null 2>&1").c_str());
            if (text.isEmpty())
                guiTest::pressKeysWhenTheApplicationHasThem("Escape");
            else
                clickDialogButton(alert, text);
        },
        shot.empty() ? 0 : 300);
    return 0;
}

// Gives the type stored by the latest alert action, or -1 if none has run yet, so it is of use
// only after showDialog has returned.
int alertIcon(lua_State* L)
{
    lua_pushinteger(L, lastAlertIcon);
    return 1;
}

// dialogtest.chooseFile(path): types the path into the chooser's file name box and confirms it
// with Return: the first Return moves to the file's folder, the second takes the file.
int chooseFile(lua_State* L)
{
    // Lua hands over raw bytes, and JUCE's plain char constructor is meant for ASCII; decoding as
    // UTF-8 keeps paths with other characters intact.
    const juce::File file(juce::String::fromUTF8(luaL_checkstring(L, 1)));
    actOnDialog<juce::FileChooserDialogBox>([file](juce::FileChooserDialogBox& dialog) {
        guiTest::typePathIntoChooser(dialog, file,
                                     [](juce::FileChooserDialogBox&) { guiTest::xdotool("key Return"); });
    });
    return 0;
}

// dialogtest.clickChooserButton(text): clicks the chooser's button of the text.
int clickChooserButton(lua_State* L)
{
    const juce::String text = luaL_checkstring(L, 1);
    actOnDialog<juce::FileChooserDialogBox>(
        [text](juce::FileChooserDialogBox& dialog) { clickDialogButton(dialog, text); });
    return 0;
}

// dialogtest.failWhileShown(): a callback error kept while a dialog is on the screen, as a failing
// mouse callback keeps it.
int failWhileShown(lua_State* L)
{
    // Fetched now because the action below runs without a Lua state of its own; the script is
    // still inside showDialog then.
    LuaApiContext* context = LuaApiContext::get(L);
    guiTest::actWhen(
        [] {
            // Tests for any modal component, not a certain class, so the same helper serves button
            // and file dialogs. It must also be showing, since the error is meant to arrive during
            // the wait.
            juce::Component* modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr && modal->isShowing();
        },
        [context] { context->keepCallbackError("failed while the dialog waited"); }, "a dialog on the screen");
    return 0;
}

// The initialiser of this constant does the registration, so the module is known before the first
// test runs a script. The scripts reach it as zizuza.dialogtest.
const int dialogTestModuleRegistered = luaGuiTest::registerTestModule(
    "dialogtest", {{"clickAlertButton", clickAlertButton},
                   {"alertIcon", alertIcon},
                   {"chooseFile", chooseFile},
                   {"clickChooserButton", clickChooserButton},
                   {"failWhileShown", failWhileShown}});

class LuaDialogTest : public guiTest::GuiAppTest
{
protected:
    void SetUp() override
    {
        GuiAppTest::SetUp();
        // The chooser helpers search for juce::FileChooserDialogBox, a window drawn by JUCE
        // itself; with a dialog of the platform they would find nothing to click.
        guiTest::setLocalPreference(A_USE_NATIVE_FILE_DIALOG, false);
    }

    // Puts the local t in front of the script as a short name for the helper module. The watchdog
    // is destroyed only after runGuiScript has returned, so it covers all dialogs of one script.
    static std::string run(const std::string& text)
    {
        // A scheduled click or key that went astray on a loaded display would leave a dialog
        // waiting for good: the watchdog ends it, and the test fails on its output instead.
        const guiTest::ModalWatchdog watchdog(120000);
        return luaGuiTest::runGuiScript("local t = zizuza.dialogtest\n" + text);
    }
};

TEST_F(LuaDialogTest, ArgumentsThatNameNoDialogAreRefused)
{
    // No helper is scheduled here, because each call has to fail before a dialog opens. Types 1
    // and 2 are the button and file dialogs, so 3 names none.
    EXPECT_EQ(run(R"(
        for _, arg in ipairs({5, {}, {type = 'x'}, {type = 3}, {type = 1, buttonTexts = 'Ok'}}) do
            print(pcall(gui.showDialog, arg))
        end
    )"),
              "false Expecting a table.\n"
              "false Expected number for key \"type\" but got nil instead.\n"
              "false Expected number for key \"type\" but got string instead.\n"
              "false Invalid type for dialog.\n"
              "false Invalid table for key \"buttonTexts\"");
}

TEST_F(LuaDialogTest, AButtonDialogReturnsTheClickedButton)
{
    const std::string shot = ::testing::TempDir() + "script_button_dialog.png";
    // A picture left by an earlier run would let the existence check at the end pass without a new
    // screenshot.
    std::remove(shot.c_str());
    // The passed result 7 has to be replaced by the position of the clicked button, counted from
    // 1. With no buttons there is nothing to click, so Escape closes the dialog and gives 0. The
    // icon property comes back as passed, while alertIcon reports the JUCE type shown: QUESTION
    // gives 1, and 0, 5 and the default 3 all give 2. The type key is not part of the returned
    // table and prints nil.
    EXPECT_EQ(run(R"(
        local texts = {'One', 'Two', 'Three'}
        for i, text in ipairs(texts) do
            t.clickAlertButton(text, i == 2 and ')" + shot + R"(' or nil)
            local r = gui.showDialog({type = gui.dialogType.BUTTON_DIALOG, title = 'Pick', text = 'Which one?',
                                      icon = gui.dialogIcon.QUESTION, buttonTexts = texts, result = 7})
            print(r.result, r.title, r.text, r.icon, #r.buttonTexts, r.type, t.alertIcon())
        end
        for _, icon in ipairs({0, 5}) do
            t.clickAlertButton('')
            local r = gui.showDialog({type = 1, icon = icon, buttonTexts = {}})
            print(r.result, r.title, r.text, r.icon, #r.buttonTexts, t.alertIcon())
        end
        t.clickAlertButton('Ok')
        local r = gui.showDialog({type = 1})
        print(r.result, r.icon, r.buttonTexts[1], t.alertIcon())
    )"),
              "1 Pick Which one? 2 3 nil 1\n"
              "2 Pick Which one? 2 3 nil 1\n"
              "3 Pick Which one? 2 3 nil 1\n"
              "0 Dialog Title Dialog Text 0 0 2\n"
              "0 Dialog Title Dialog Text 5 0 2\n"
              "1 3 Ok 2");
    EXPECT_TRUE(juce::File(shot).existsAsFile()) << shot;
}

TEST_F(LuaDialogTest, ACallbackErrorEndsTheDialogAndTheNextDialogWorks)
{
    // Both dialog types must end with the kept error, raised through pcall. The two normal dialogs
    // afterwards show that the error doesn't stay pending, as it would end the next wait at once;
    // the cancelled one returns the result it was given.
    EXPECT_EQ(run(R"(
        for _, type in ipairs({1, 2}) do
            t.failWhileShown()
            print(pcall(gui.showDialog, {type = type, save = false}))
        end
        t.clickAlertButton('Ok')
        print(gui.showDialog({type = 1}).result)
        t.clickChooserButton('Cancel')
        print(gui.showDialog({type = 2, result = 'kept'}).result)
    )"),
              "false failed while the dialog waited\nfalse failed while the dialog waited\n1\nkept");
}

TEST_F(LuaDialogTest, AFileDialogReturnsTheTypedPathAndCancelKeepsTheResult)
{
    // TemporaryFile only picks a free name and deletes the file at the end; replaceWithText
    // creates it, so that the open dialog has something to choose.
    juce::TemporaryFile chosen(".lua");
    ASSERT_TRUE(chosen.getFile().replaceWithText("-- script"));
    const std::string path = chosen.getFile().getFullPathName().toStdString();
    const std::string home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    // The four dialogs cover a typed path, a cancel, a multi-file choice and the defaults. A
    // single choice fills result and leaves multiResult empty; the multi-file one does the reverse
    // and keeps 'kept'. The path 'relative' must not stop the dialog from opening. The last call
    // shows that save is true unless the script says otherwise.
    EXPECT_EQ(run("local path, home = '" + path + "', '" + home + R"('
        local FILE = gui.dialogType.FILE_DIALOG
        t.chooseFile(path)
        local r = gui.showDialog({type = FILE, save = false, title = 'Open script', wildcards = '*.lua'})
        print(r.result == path, #r.multiResult, r.save, r.title, r.wildcards, r.path == home)
        t.clickChooserButton('Cancel')
        r = gui.showDialog({type = FILE, save = false, path = 'relative'})
        print('[' .. r.result .. ']', #r.multiResult)
        -- A multi-file dialog has no file name box to type into: it starts with the file chosen.
        t.clickChooserButton('Open')
        r = gui.showDialog({type = FILE, save = false, multiFile = true, result = 'kept', path = path})
        print(r.result, #r.multiResult, r.multiResult[1] == path)
        t.clickChooserButton('Cancel')
        r = gui.showDialog({type = FILE})
        print(r.save, r.browseDirectory, r.multiFile, '[' .. r.result .. ']')
    )"),
              "true 0 false Open script *.lua true\n"
              "[] 0\n"
              "kept 1 true\n"
              "true false false []");
}

} // namespace luaDialogTest
