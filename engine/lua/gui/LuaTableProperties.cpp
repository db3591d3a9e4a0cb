/*
 * Declares the script properties of a table with their types and defaults. LuaTable reads them on
 * each application, and its model writes the items and the selected row back.
 */
#include "lua/gui/LuaTableProperties.h"

#include "lua/gui/LuaComponentKinds.h"

LuaTableProperties::LuaTableProperties() : LuaComponentProperties(LuaComponentKinds::TABLE)
{
    // The empty default is not enough to build a table: LuaTable refuses an empty header.
    add("header", Property(true,
                           "List of strings that make up the header of the table. The table will have exactly the "
                           "number of colums as there are items in the header list",
                           LuaValueArray(0, LuaValue::STRING), false));
    add("showHeader",
        Property(true, "true to show the table header, false to hide the table header.", LuaValue(true), false));
    add("items", Property(true,
                          "Items to fill the table cell. The table is filled left-to-right, top-to-bottom. If there "
                          "aren't enough items in the list to fill a row then the rest of the cells are left empty.",
                          LuaValueArray(0, LuaValue::STRING), false));
    // The list may be shorter or longer than the header; LuaTable fills in or ignores the
    // difference.
    add("widths", Property(true, "List with a width for each column.", LuaValueArray(0, LuaValue::INTEGER), false));
    // Also set by the model when the selection changes in the toolkit.
    add("selectedRow", Property(true, "The row currently selected in the table, -1 if no row is selected.",
                                LuaValue(int32_t(-1)), false));
}
