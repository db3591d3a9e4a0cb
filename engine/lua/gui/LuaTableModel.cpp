/*
 * Holds the table's cells as rows of equal width, and paints and sorts them for the list box. A
 * sort or a selection comes in from the toolkit, is written to the owner's properties and is then
 * announced by an event, so a callback reads the new state. The model refers back to its owner and
 * must not outlive it.
 */
#include "lua/gui/LuaTableModel.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "lua/gui/LuaComponentKinds.h"
#include "lua/gui/LuaTable.h"
#include "ui/AppLookAndFeel.h"

namespace {

constexpr juce::uint32 selectedTextColour = 0xffffffff;
constexpr float cellFontHeight = 13.0f;
constexpr int cellTextX = 3;
constexpr float smallestTextScale = 0.7f;

std::optional<double> cellNumber(const std::string& text)
{
    double number = 0.0;
    // The whole text has to parse: "1e3" is 1000, while "12e" and " 1" stay text. "inf" counts as
    // a number.
    if (!boost::conversion::try_lexical_convert(text, number) || std::isnan(number))
        return std::nullopt;
    return number;
}

} // namespace

LuaTableModel::LuaTableModel(LuaTable& table, int columns, const LuaValueArray& items)
    : owner(table), columnCount(columns)
{
    if (columnCount < 1)
    {
        reportError("We should have at least 1 column.");
        // Keeps the divisions below from dividing by zero.
        columnCount = 1;
    }
    const size_t width = size_t(columnCount);
    // Rounds up to whole rows: 3 items in 2 columns give (3 + 1) / 2 = 2 rows, the last one ending
    // in an empty cell.
    rows.resize((items.size() + width - 1) / width, std::vector<std::string>(width));
    for (size_t i = 0; i < items.size(); ++i)
        rows[i / width][i % width] = items.at(i).getString();
}

bool LuaTableModel::cellLess(const std::string& a, const std::string& b)
{
    const std::optional<double> first = cellNumber(a);
    const std::optional<double> second = cellNumber(b);
    if (first && second)
        return *first < *second;
    // Just one of the two is a number, and it goes first.
    if (first || second)
        return first.has_value();
    // Both are texts from here on. Two empty ones are equal, so neither is less.
    if (a.empty() || b.empty())
        return !a.empty() && b.empty();
    return a < b;
}

LuaValueArray LuaTableModel::cells() const
{
    std::vector<std::string> texts;
    // The padding is included, so 3 items in 2 columns come back as 4.
    texts.reserve(rows.size() * size_t(columnCount));
    for (const std::vector<std::string>& row : rows)
        texts.insert(texts.end(), row.begin(), row.end());
    return LuaValueArray(texts);
}

int LuaTableModel::getNumRows()
{
    return int(rows.size());
}

void LuaTableModel::paintRowBackground(juce::Graphics& g, int, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        AppLookAndFeel::get().drawListRowBackground(g, width, height, true, nullptr);
}

void LuaTableModel::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                              bool rowIsSelected)
{
    // The id belongs to the column and not to its place on the screen, so a column the user has
    // moved still finds its cells.
    const size_t column = size_t(columnId - 1);
    if (rowNumber < 0 || size_t(rowNumber) >= rows.size() || columnId < 1 || column >= size_t(columnCount))
        return;
    g.setColour(rowIsSelected ? juce::Colour(selectedTextColour) : AppLookAndFeel::get().textColour);
    g.setFont(cellFontHeight);
    g.drawFittedText(utf8ToJuceString(rows[size_t(rowNumber)][column].c_str()), cellTextX, 0, width, height,
                     juce::Justification::centredLeft, 1, smallestTextScale);
}

void LuaTableModel::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    const size_t column = size_t(newSortColumnId - 1);
    // A column id of 0 or past the last leaves the rows as they are, but the items are still
    // written and the event still fires.
    if (newSortColumnId > 0 && column < size_t(columnCount) && !rows.empty())
        std::sort(rows.begin(), rows.end(), [column, isForwards](const auto& a, const auto& b) {
            // Descending swaps the arguments. Negating the result would make equal cells less than
            // each other, which std::sort does not allow. The swap also brings empty cells to the
            // top.
            return isForwards ? cellLess(a[column], b[column]) : cellLess(b[column], a[column]);
        });
    owner.LuaComponent::properties().get("items").setArrayValue(cells());
    owner.fireEvent(LuaComponentKinds::TABLE_ROW_ORDER_CHANGE);
}

void LuaTableModel::selectedRowsChanged(int lastRowSelected)
{
    // The toolkit's row 0 is the script's row 1; a negative row, meaning no selection, becomes -1.
    const int32_t selected = lastRowSelected >= 0 ? int32_t(lastRowSelected + 1) : int32_t(-1);
    owner.LuaComponent::properties().get("selectedRow").setValue(LuaValue(selected));
    owner.fireEvent(LuaComponentKinds::TABLE_ROW_SELECTION_CHANGE);
}
