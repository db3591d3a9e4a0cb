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

using guiTest::actOnDialogLater;
using guiTest::buttonOf;
using guiTest::clickCommand;
using guiTest::runInBackground;

// Clicks the alert window's button of the text; Escape when the text is empty.
int clickAlertButton(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    const juce::String text = luaL_checkstring(L, 2);
    actOnDialogLater<juce::AlertWindow>(delay, [text](juce::AlertWindow& alert) {
        lastAlertIcon = int(alert.getAlertType());
        juce::TextButton* button = buttonOf(alert, text);
        runInBackground(button != nullptr ? clickCommand(*button) : std::string("xdotool key Escape"));
    });
    return 0;
}

int alertIcon(lua_State* L)
{
    lua_pushinteger(L, lastAlertIcon);
    return 1;
}

// Types the path into the chooser's file name box and confirms it; the first Return moves to the
// file's folder, the second takes the file.
int chooseFile(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    const std::string path = luaL_checkstring(L, 2);
    actOnDialogLater<juce::FileChooserDialogBox>(delay, [path](juce::FileChooserDialogBox& dialog) {
        if (auto* box = guiTest::findChild<juce::TextEditor>(dialog))
            runInBackground(clickCommand(*box) + "; xdotool type --delay 10 '" + path +
                            "'; xdotool key Return; sleep 1; xdotool key Return");
    });
    return 0;
}

// Clicks the chooser's button of the text.
int clickChooserButton(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    const juce::String text = luaL_checkstring(L, 2);
    actOnDialogLater<juce::FileChooserDialogBox>(delay, [text](juce::FileChooserDialogBox& dialog) {
        if (juce::TextButton* button = buttonOf(dialog, text))
            runInBackground(clickCommand(*button));
    });
    return 0;
}

// A callback error kept after the delay, as a failing mouse callback keeps it.
int failLater(lua_State* L)
{
    LuaApiContext* context = LuaApiContext::get(L);
    const int delay = int(luaL_checkinteger(L, 1));
    juce::Timer::callAfterDelay(delay, [context] { context->keepCallbackError("failed while the dialog waited"); });
    return 0;
}

int screenshotLater(lua_State* L)
{
    const int delay = int(luaL_checkinteger(L, 1));
    const std::string shot = luaL_checkstring(L, 2);
    juce::Timer::callAfterDelay(delay, [shot] { runInBackground("import -window root '" + shot + "'"); });
    return 0;
}

const int dialogTestModuleRegistered = luaGuiTest::registerTestModule(
    "dialogtest", {{"clickAlertButton", clickAlertButton},
                   {"alertIcon", alertIcon},
                   {"chooseFile", chooseFile},
                   {"clickChooserButton", clickChooserButton},
                   {"failLater", failLater},
                   {"screenshotLater", screenshotLater}});

class LuaDialogTest : public guiTest::GuiAppTest
{
protected:
    void SetUp() override
    {
        GuiAppTest::SetUp();
        guiTest::setLocalPreference(A_USE_NATIVE_FILE_DIALOG, false);
    }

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
    std::remove(shot.c_str());
    EXPECT_EQ(run(R"(
        local texts = {'One', 'Two', 'Three'}
        for i, text in ipairs(texts) do
            if i == 2 then t.screenshotLater(500, ')" + shot + R"(') end
            t.clickAlertButton(i == 2 and 1500 or 300, text)
            local r = gui.showDialog({type = gui.dialogType.BUTTON_DIALOG, title = 'Pick', text = 'Which one?',
                                      icon = gui.dialogIcon.QUESTION, buttonTexts = texts, result = 7})
            print(r.result, r.title, r.text, r.icon, #r.buttonTexts, r.type, t.alertIcon())
        end
        for _, icon in ipairs({0, 5}) do
            t.clickAlertButton(300, '')
            local r = gui.showDialog({type = 1, icon = icon, buttonTexts = {}})
            print(r.result, r.title, r.text, r.icon, #r.buttonTexts, t.alertIcon())
        end
        t.clickAlertButton(300, 'Ok')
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
    EXPECT_EQ(run(R"(
        for _, type in ipairs({1, 2}) do
            t.failLater(300)
            print(pcall(gui.showDialog, {type = type, save = false}))
        end
        t.clickAlertButton(300, 'Ok')
        print(gui.showDialog({type = 1}).result)
        t.clickChooserButton(300, 'Cancel')
        print(gui.showDialog({type = 2, result = 'kept'}).result)
    )"),
              "false failed while the dialog waited\nfalse failed while the dialog waited\n1\nkept");
}

TEST_F(LuaDialogTest, AFileDialogReturnsTheTypedPathAndCancelKeepsTheResult)
{
    juce::TemporaryFile chosen(".lua");
    ASSERT_TRUE(chosen.getFile().replaceWithText("-- script"));
    const std::string path = chosen.getFile().getFullPathName().toStdString();
    const std::string home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    EXPECT_EQ(run("local path, home = '" + path + "', '" + home + R"('
        local FILE = gui.dialogType.FILE_DIALOG
        t.chooseFile(300, path)
        local r = gui.showDialog({type = FILE, save = false, title = 'Open script', wildcards = '*.lua'})
        print(r.result == path, #r.multiResult, r.save, r.title, r.wildcards, r.path == home)
        t.clickChooserButton(300, 'Cancel')
        r = gui.showDialog({type = FILE, save = false, path = 'relative'})
        print('[' .. r.result .. ']', #r.multiResult)
        -- A multi-file dialog has no file name box to type into: it starts with the file chosen.
        t.clickChooserButton(300, 'Open')
        r = gui.showDialog({type = FILE, save = false, multiFile = true, result = 'kept', path = path})
        print(r.result, #r.multiResult, r.multiResult[1] == path)
        t.clickChooserButton(300, 'Cancel')
        r = gui.showDialog({type = FILE})
        print(r.save, r.browseDirectory, r.multiFile, '[' .. r.result .. ']')
    )"),
              "true 0 false Open script *.lua true\n"
              "[] 0\n"
              "kept 1 true\n"
              "true false false []");
}

} // namespace luaDialogTest
