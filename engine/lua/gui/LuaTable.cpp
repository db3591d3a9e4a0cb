/*
 * Builds a JUCE table from a script's properties. Each application detaches and drops the old
 * model, rebuilds the columns, attaches a new model over the items, then sets the width and the
 * selection. The list box holds a plain pointer to the model this class owns, so detaching has to
 * come before destroying.
 */
#include "lua/gui/LuaTable.h"

#include "base/Utf8Text.h"
#include "lua/gui/LuaTableProperties.h"

namespace {

constexpr int tableDefaultColumnWidth = 40;
constexpr int tableSmallestColumnWidth = 30;

} // namespace

LuaTable::LuaTable(LuaApiContext* context)
    : LuaComponent(context, std::make_unique<LuaTableProperties>()), juce::TableListBox(juce::String(), nullptr)
{
}

// The list box must not paint through a model that is gone.
LuaTable::~LuaTable()
{
    setModel(nullptr);
}

void LuaTable::addColumns()
{
    const LuaValueArray& header = LuaComponent::properties().get("header").arrayValue();
    const LuaValueArray& widths = LuaComponent::properties().get("widths").arrayValue();
    juce::TableHeaderComponent& columns = getHeader();
    columns.removeAllColumns();
    for (size_t i = 0; i < header.size(); ++i)
    {
        // Missing widths fall back to 40, so widths {50, 60} under three titles give 50, 60 and
        // 40. Surplus widths are ignored.
        const int width = i < widths.size() ? int(widths.at(i).getInt()) : tableDefaultColumnWidth;
        // Ids are the header index plus 1, since JUCE does not accept 0 as a column id.
        columns.addColumn(utf8ToJuceString(header.at(i).getString()), int(i) + 1, width,
                          tableSmallestColumnWidth);
    }
}

bool LuaTable::applyProperties()
{
    setModel(nullptr);
    model.reset();
    const LuaProperties& values = LuaComponent::properties();
    const LuaValueArray& header = values.get("header").arrayValue();
    // A refusal here leaves the table without a model, with its former columns still in the
    // header.
    if (header.isEmpty())
        return false;
    addColumns();
    if (!values.get("showHeader").value().getBool())
        setHeaderHeight(0);
    model = std::make_unique<LuaTableModel>(*this, int(header.size()), values.get("items").arrayValue());
    setModel(model.get());
    const int visible = getHeader().getNumColumns(true);
    int totalWidth = 0;
    for (int id = 1; id <= visible; ++id)
        totalWidth += getHeader().getColumnWidth(id);
    setWidth(totalWidth);
    const int32_t selected = values.get("selectedRow").value().getInt();
    // The script counts rows from 1, the list box from 0. A number outside the rows selects
    // nothing and stays in the property; a valid one reaches selectedRowsChanged and fires the
    // selection event.
    if (selected >= 1 && selected <= model->getNumRows())
        selectRow(selected - 1);
    return true;
}
