#pragma once
// The named image resolutions of the resolution editor's menu, in menu order: the sub-menu (and
// the nested sub-menu of "Computer display") each sits in, its id and its text, whose first two
// numbers are the width and the height. The spacing inside a text aligns the names in the menu.

#include <cstddef>

struct ResolutionPresetRow
{
    const char* menu;
    const char* subMenu; // null: directly in the menu
    int id;
    const char* text;
};

extern const ResolutionPresetRow resolutionPresetRows[];
extern const size_t resolutionPresetRowCount;
