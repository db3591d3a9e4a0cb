/*
 * Lists the module names and tells the browser which one was selected. The names are copied in the
 * constructor, and the tooltips are made on demand in a second vector that shares their row
 * numbers.
 */
#include "lua/browser/LuaModuleListModel.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "lua/LuaApiRegistry.h"
#include "lua/browser/LuaApiBrowserComponent.h"
#include "lua/browser/LuaDocText.h"
#include "lua/browser/LuaModuleContentModel.h"

LuaModuleListModel::LuaModuleListModel(LuaApiBrowserComponent& owner)
    : browser(owner), names(LuaApiRegistry::instance().moduleNames())
{
    const auto hidden = std::find(names.begin(), names.end(), "benchmark");
    if (hidden != names.end())
        names.erase(hidden);
    // Sized after "benchmark" is gone, so that tooltips[i] belongs to names[i].
    tooltips.resize(names.size());
}

int LuaModuleListModel::getNumRows()
{
    return int(names.size());
}

void LuaModuleListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (isRow(row))
        LuaModuleContentModel::paintRow(g, width, height, selected, names[size_t(row)], false);
}

void LuaModuleListModel::selectedRowsChanged(int lastRowSelected)
{
    // A cleared selection arrives as -1 and leaves the browser's module as it is.
    if (isRow(lastRowSelected))
        browser.selectModule(names[size_t(lastRowSelected)]);
}

juce::String LuaModuleListModel::getTooltipForRow(int row)
{
    if (!isRow(row))
        return {};
    const std::string& name = names[size_t(row)];
    std::optional<std::string>& cached = tooltips[size_t(row)];
    // An unset optional means not yet looked up. A module with an empty description caches "",
    // which counts as set and is not looked up again.
    if (!cached)
    {
        const LuaApiRegistry& registry = LuaApiRegistry::instance();
        cached = registry.hasModule(name.c_str()) ? firstParagraph(registry.module(name.c_str()).description) : "";
    }
    return utf8ToJuceString((name + "\n" + *cached).c_str());
}
