#pragma once
// The properties of a table: the header (one column per entry), whether it shows, the cells
// row-major, the column widths and the selected row (from 1; -1 for none).

#include "lua/LuaComponentProperties.h"

class LuaTableProperties : public LuaComponentProperties
{
public:
    LuaTableProperties();
};
