/*
 * One constant table pairs each button id with its label, tooltip and image slot, and the factory
 * answers the toolbar's questions from it. The list of all ids and the button creation both read
 * the table, while the default layout names its ids by hand. A new item therefore needs a row here
 * to be creatable and an entry in the default set to be shown from the start.
 */
#include "lua/editor/LuaScriptingToolbarItemFactory.h"

#include <algorithm>
#include <iterator>

#include "base/ResourceData.h"
#include "ui/MyToolbarButton.h"

namespace
{
struct ScriptingToolbarItemRecord
{
    int id;
    const char* label;
    const char* tooltip;
    int imageSlot;
};

const ScriptingToolbarItemRecord scriptingToolbarItemRecords[] = {
    {LuaScriptingToolbarItem::newScript, "New", "New script [ctrl + n]", 106},
    {LuaScriptingToolbarItem::open, "Open", "Open Script [ctrl + o]", 107},
    {LuaScriptingToolbarItem::save, "Save", "Save [ctrl + s]", 108},
    {LuaScriptingToolbarItem::saveAs, "Save As...", "Save As...", 109},
    {LuaScriptingToolbarItem::reload, "Reload", "Reload [ctrl + r]", 86},
    {LuaScriptingToolbarItem::run, "Run", "Execute Script [ctrl + e]", 79},
    {LuaScriptingToolbarItem::stop, "Stop", "Stop Running Script", 117},
    {LuaScriptingToolbarItem::copyOutput, "Copy Output", "Copy Script Output to Clipboard", 110},
    {LuaScriptingToolbarItem::browse, "Browse", "Browse the Zizuza Lua API", 104},
    {LuaScriptingToolbarItem::inspect, "Inspect", "Inspect Zizuza Scripts", 105},
};
} // namespace

LuaScriptingToolbarItemFactory::LuaScriptingToolbarItemFactory(juce::Button::Listener* editorIn) : editor(editorIn)
{
}

void LuaScriptingToolbarItemFactory::getAllToolbarItemIds(juce::Array<int>& ids)
{
    for (const ScriptingToolbarItemRecord& record : scriptingToolbarItemRecords)
        ids.add(record.id);
    ids.add(separatorBarId);
    ids.add(spacerId);
    ids.add(flexibleSpacerId);
}

void LuaScriptingToolbarItemFactory::getDefaultItemSet(juce::Array<int>& ids)
{
    using namespace LuaScriptingToolbarItem;
    // separatorBarId is an enumerator of the base class, so the cast to int lets the braced list
    // deduce a single element type.
    for (int id : {newScript, open, save, saveAs, reload, int(separatorBarId), run, stop, copyOutput,
                   int(separatorBarId), browse, int(separatorBarId), inspect})
        ids.add(id);
}

juce::ToolbarItemComponent* LuaScriptingToolbarItemFactory::createItem(int itemId)
{
    const auto found = std::find_if(std::begin(scriptingToolbarItemRecords), std::end(scriptingToolbarItemRecords),
                                    [itemId](const ScriptingToolbarItemRecord& record) { return record.id == itemId; });
    // Ids outside the table end here, the separator and spacer ids included: the toolbar builds
    // those itself and does not ask the factory for them.
    if (found == std::end(scriptingToolbarItemRecords))
        return nullptr;
    const juce::Image image = resourceImage(found->imageSlot);
    auto button = std::make_unique<MyToolbarButton>(itemId, found->label, image, image, false);
    button->setName(found->label);
    button->setTooltip(found->tooltip);
    button->setClickingTogglesState(false);
    // The toggle state is on from the start and clicks do not change it, so the button keeps one
    // look; no listener hears of this initial setting.
    button->setToggleState(true, juce::dontSendNotification);
    if (editor != nullptr)
        button->addListener(editor);
    // Ownership passes to the caller.
    return button.release();
}
