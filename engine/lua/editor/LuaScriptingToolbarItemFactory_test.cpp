/*
 * Checks the toolbar factory from outside: which ids it offers and in what order, what each
 * created button looks like and reports, and whether the editor's image slots hold different
 * pictures. The fixture hands a listener to the factory, which attaches it to every button, so a
 * click shows up as an item id in the listener's list. Ids and texts are written out as literals,
 * so a change to the constants or to the table fails here.
 */
#include "lua/editor/LuaScriptingToolbarItemFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/AppTestSupport.h"
#include "base/ResourceData.h"
#include "ui/MyToolbarButton.h"

namespace luaScriptingToolbarTest
{
class ClickCounter : public juce::Button::Listener
{
public:
    std::vector<int> clicked;
    void buttonClicked(juce::Button* button) override
    {
        // The listener receives a plain Button; the cast reaches the toolbar item in it, which
        // knows its id.
        clicked.push_back(dynamic_cast<juce::ToolbarItemComponent*>(button)->getItemId());
    }
};

class LuaScriptingToolbarItemFactoryTest : public appTest::StartedAppTest
{
protected:
    // Declared before the factory, which takes its address, and so destroyed after it.
    ClickCounter counter;
    LuaScriptingToolbarItemFactory factory{&counter};
};

TEST_F(LuaScriptingToolbarItemFactoryTest, OffersTheTenItemsAndTheDefaultSet)
{
    juce::Array<int> all;
    factory.getAllToolbarItemIds(all);
    // The last three are the toolbar's own ids: separator -1, spacer -2 and flexible spacer -3.
    EXPECT_EQ(all, juce::Array<int>({1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, -1, -2, -3}));
    juce::Array<int> defaults;
    factory.getDefaultItemSet(defaults);
    EXPECT_EQ(defaults, juce::Array<int>({1000, 1001, 1002, 1003, 1004, -1, 1005, 1006, 1007, -1, 1008, -1, 1009}));
}

TEST_F(LuaScriptingToolbarItemFactoryTest, ItemsAreToggledImageButtonsThatReportTheirClicks)
{
    struct Case
    {
        int id;
        const char* label;
        const char* tooltip;
    };
    const Case cases[] = {
        {1000, "New", "New script [ctrl + n]"},
        {1001, "Open", "Open Script [ctrl + o]"},
        {1002, "Save", "Save [ctrl + s]"},
        {1003, "Save As...", "Save As..."},
        {1004, "Reload", "Reload [ctrl + r]"},
        {1005, "Run", "Execute Script [ctrl + e]"},
        {1006, "Stop", "Stop Running Script"},
        {1007, "Copy Output", "Copy Script Output to Clipboard"},
        {1008, "Browse", "Browse the Zizuza Lua API"},
        {1009, "Inspect", "Inspect Zizuza Scripts"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::unique_ptr<juce::ToolbarItemComponent> item(factory.createItem(c.id));
        ASSERT_NE(dynamic_cast<MyToolbarButton*>(item.get()), nullptr);
        EXPECT_EQ(item->getItemId(), c.id);
        EXPECT_EQ(item->getName(), c.label);
        EXPECT_EQ(item->getButtonText(), c.label);
        EXPECT_EQ(item->getTooltip(), c.tooltip);
        EXPECT_TRUE(item->getToggleState());
        item->triggerClick();
        // triggerClick only posts the click, so the message loop has to run before the listener
        // can have heard it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_TRUE(item->getToggleState()) << "a click does not toggle";
        ASSERT_FALSE(counter.clicked.empty());
        EXPECT_EQ(counter.clicked.back(), c.id);
    }
    EXPECT_EQ(counter.clicked.size(), std::size(cases));
    // The neighbours of the range 1000 to 1009, the separator's id and zero all have no table row.
    for (int id : {999, 1010, -1, 0})
        EXPECT_EQ(factory.createItem(id), nullptr) << id;
}

// The editor's own pictures: each slot decodes, and no two of them look alike.
TEST_F(LuaScriptingToolbarItemFactoryTest, ScriptSlotsHoldDistinctPictures)
{
    std::set<std::string> pictures;
    for (int slot = 104; slot <= 110; ++slot)
    {
        const juce::Image image = resourceImage(slot);
        ASSERT_TRUE(image.isValid()) << slot;
        std::string pixels;
        // The comma after each value keeps the joined numbers apart: without it 1 then 23 would
        // read the same as 12 then 3.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                pixels += std::to_string(image.getPixelAt(x, y).getARGB()) + ",";
        EXPECT_TRUE(pictures.insert(pixels).second) << "slot " << slot << " repeats another picture";
    }
}
} // namespace luaScriptingToolbarTest
