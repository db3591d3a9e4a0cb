#pragma once
// A table of text cells under a header whose columns the user can resize, reorder and sort by;
// one row can be selected. Every application of the properties rebuilds the columns and the
// model, so the user's column order, widths and sort column do not survive it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "lua/LuaComponent.h"
#include "lua/gui/LuaTableModel.h"

class LuaTable : public LuaComponent, public juce::TableListBox
{
public:
    explicit LuaTable(LuaApiContext* context);
    ~LuaTable() override;

    bool applyProperties() override;

private:
    std::unique_ptr<LuaTableModel> model;

    void addColumns();
};
