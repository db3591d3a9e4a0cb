#pragma once
// The cells of a script's table, row-major, every row as wide as the header. Sorting by a column
// and selecting a row write the result into the table's properties and fire the table's event.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "lua/LuaValue.h"

class LuaTable;

class LuaTableModel : public juce::TableListBoxModel
{
public:
    // The items fill the rows left to right, top to bottom; the last row is padded with empty
    // cells.
    LuaTableModel(LuaTable& owner, int columnCount, const LuaValueArray& items);

    // The order in which the table sorts two cells ascending: numbers by value before other
    // texts, other texts byte by byte, the empty text last. A text that reads as NaN is text:
    // NaN compares with no number and would break the order.
    static bool cellLess(const std::string& a, const std::string& b);

    // Every cell, row-major, the empty ones included.
    LuaValueArray cells() const;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                   bool rowIsSelected) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;
    void selectedRowsChanged(int lastRowSelected) override;

private:
    LuaTable& owner;
    int columnCount;
    std::vector<std::vector<std::string>> rows;
};
