#pragma once
// Test support for the API browser: the application on the virtual display, with the browser's
// one window taken down after each test so that the next one starts without it.

#include <string>
#include <vector>

#include "lua/browser/LuaApiBrowser.h"
#include "lua/browser/LuaApiBrowserWindow.h"
#include "ui/GuiTestSupport.h"
#include "ui/SearchIndex.h"

namespace luaBrowserTest
{

class BrowserWindowTest : public guiTest::GuiAppTest
{
protected:
    void TearDown() override
    {
        destroyLuaApiBrowser();
        GuiAppTest::TearDown();
    }

    // The window, shown (made on first use).
    static LuaApiBrowserWindow& shownWindow()
    {
        showLuaApiBrowser(nullptr);
        LuaApiBrowserWindow* window = luaApiBrowserWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }
};

// The display texts of the entries the window's index finds for the query, in result order.
inline std::vector<std::string> foundTexts(const LuaApiBrowserWindow& window, const std::string& query)
{
    SearchResults results;
    window.searchIndex().find(query, results);
    std::vector<std::string> texts;
    for (const RefPtr<SearchIndexEntry>& entry : results)
        texts.push_back(entry->getDisplayText());
    return texts;
}

} // namespace luaBrowserTest
