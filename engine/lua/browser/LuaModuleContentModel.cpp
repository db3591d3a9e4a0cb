/*
 * Flattens one module's documentation into the rows of a list. The constructor adds the
 * description and then the sections, and addRow notes the index of each member so that rowOf can
 * find it by name. Painting and tooltips read the finished rows; a selection is passed on to the
 * browser as a row number and its kind.
 */
#include "lua/browser/LuaModuleContentModel.h"

#include <utility>

#include "base/Utf8Text.h"
#include "lua/LuaApiRegistry.h"
#include "lua/browser/LuaApiBrowserComponent.h"
#include "lua/browser/LuaDocText.h"
#include "ui/AppLookAndFeel.h"

namespace {

// Metamethods ("__index" and the like) are how handles work, not something to call.
bool isHiddenFunction(const std::string& name)
{
    // A backward search from position 0 can match only at the start, so this is a prefix test.
    return name.rfind("__", 0) == 0;
}

} // namespace

LuaModuleContentModel::LuaModuleContentModel(std::string moduleName, const LuaModuleDoc& module,
                                             LuaApiBrowserComponent& owner)
    : name(std::move(moduleName)), record(module), browser(owner)
{
    // The description takes row 0, so the first heading is row 1 and the first member below it row
    // 2.
    rowList.push_back({"Description", "", DESCRIPTION});
    addSection("Functions", record.functions, FUNCTION, [](const LuaFunctionDoc& function) {
        return formatLuaSignature(function) + "\n\n" + firstParagraph(function.description);
    });
    addSection("Properties", record.properties, PROPERTIES,
               [](const LuaPropertiesDoc& doc) { return firstParagraph(doc.description); });
    addSection("Variables", record.variables, VARIABLE,
               [](const LuaVariableDoc& doc) { return firstParagraph(doc.description); });
    addSection("Constants", record.enums, CONSTANTS,
               [](const LuaEnumDoc& doc) { return firstParagraph(doc.description); });
}

// Works for the four member maps alike: rowText makes the tooltip from the mapped record, and the
// key becomes the row's name. The "__" filter applies to functions; a constant with such a name is
// still listed.
template <typename Members, typename RowText>
void LuaModuleContentModel::addSection(const char* heading, const Members& members, Kind kind, RowText rowText)
{
    if (members.empty())
        return;
    rowList.push_back({heading, "", HEADING});
    for (const auto& [memberName, member] : members)
        if (kind != FUNCTION || !isHiddenFunction(memberName))
            addRow(memberName, rowText(member), kind);
}

void LuaModuleContentModel::addRow(const std::string& memberName, std::string text, Kind kind)
{
    // The index is read before the row is appended, so it is the new row's own. emplace keeps an
    // existing entry: if a function and a constant share a name, rowOf gives the function's row,
    // as functions are added first.
    rowsByName.emplace(memberName, int(rowList.size()));
    rowList.push_back({memberName, std::move(text), kind});
}

int LuaModuleContentModel::rowOf(const std::string& member) const
{
    const auto found = rowsByName.find(member);
    return found != rowsByName.end() ? found->second : -1;
}

int LuaModuleContentModel::getNumRows()
{
    return int(rowList.size());
}

void LuaModuleContentModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (isRow(row))
        paintRow(g, width, height, selected, rowList[size_t(row)].name, rowList[size_t(row)].kind == HEADING);
}

void LuaModuleContentModel::selectedRowsChanged(int lastRowSelected)
{
    // The list box passes -1 when nothing is selected; the browser is then not called. Headings do
    // pass this test, so the browser receives HEADING as a kind too.
    if (isRow(lastRowSelected))
        browser.showDocumentation(lastRowSelected, rowList[size_t(lastRowSelected)].kind);
}

juce::String LuaModuleContentModel::getTooltipForRow(int row)
{
    return isRow(row) ? utf8ToJuceString(rowList[size_t(row)].text.c_str()) : juce::String();
}

// Static because the module list paints its rows with it as well.
void LuaModuleContentModel::paintRow(juce::Graphics& g, int width, int height, bool selected, const std::string& text,
                                     bool heading)
{
    const AppLookAndFeel& look = AppLookAndFeel::get();
    if (selected)
        look.drawListRowBackground(g, width, height, true, nullptr);
    juce::Rectangle<int> box(4, 0, width - 4, height);
    if (heading)
    {
        g.setColour(look.textColour.withAlpha(0.6f));
        g.setFont(look.getUiFont(0.85f).boldened());
        box = {4, 2, width - 4, height - 2};
    }
    else
    {
        g.setColour(look.textColour);
        g.setFont(look.getUiFont());
    }
    g.drawText(utf8ToJuceString(text.c_str()), box, juce::Justification::centredLeft, true);
}
