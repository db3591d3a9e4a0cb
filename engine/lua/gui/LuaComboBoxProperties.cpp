/*
 * Declares the defaults a combo box starts with: three sample items and selectedIx -1, which
 * matches no item because ids start at 1, so a box left at its defaults shows no selection.
 */
#include "lua/gui/LuaComboBoxProperties.h"

#include <string>
#include <vector>

#include "lua/gui/LuaComponentKinds.h"

LuaComboBoxProperties::LuaComboBoxProperties() : LuaComponentProperties(LuaComponentKinds::COMBO_BOX)
{
    const std::vector<std::string> items = {"item1 (index 1)", "item2 (index 2)", "item3 (index 3)"};
    add("selectedIx", Property(true,
                               "The index of the currently selected item in the combo-box. The index is valid in "
                               "[1,n]. If the index is out-of range, no item in the combo-box is selected.",
                               LuaValue(int32_t(-1)), true));
    add("items", Property(true, "Array with strings to show in the combo-box", LuaValueArray(items), false));
}
