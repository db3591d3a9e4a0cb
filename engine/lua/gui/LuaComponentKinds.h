#pragma once
// The kinds of script components and the events they fire, as the gui module's constant tables
// name them, and the table from a kind's number to the classes that make it. A widget class gets
// its row in LuaComponentKinds.cpp.

#include <cstdint>
#include <memory>

class LuaApiContext;
class LuaComponent;
class LuaComponentProperties;

namespace LuaComponentKinds
{

enum Type : int32_t
{
    BITMAP = 1,
    BUTTON = 2,
    CHECK_BOX = 3,
    COLOUR_SWATCH = 4,
    COMBO_BOX = 5,
    GROUP = 6,
    LABEL = 7,
    NUMERIC_BOX = 8,
    PANEL_STACK = 9,
    PROGRESS_BAR = 10,
    SLIDER = 11,
    TABLE = 12,
    TABS = 13,
    TEXT_EDITOR = 14,
    WINDOW = 15,
};

enum Event : int32_t
{
    BUTTON_CLICK = 0,
    MOUSE_DOUBLE_CLICK = 1,
    MOUSE_DOWN = 2,
    MOUSE_DRAG = 3,
    MOUSE_ENTER = 4,
    MOUSE_EXIT = 5,
    MOUSE_MOVE = 6,
    MOUSE_UP = 7,
    MOUSE_WHEEL_MOVE = 8,
    TAB_CHANGE = 9,
    TABLE_ROW_ORDER_CHANGE = 10,
    TABLE_ROW_SELECTION_CHANGE = 11,
    TEXT_EDITOR_RETURN = 12,
    VALUE_CHANGE = 13,
    WINDOW_CLOSE = 14,
    WINDOW_SHOW = 15,
};

struct Kind
{
    int32_t type;
    // The kind's default property set.
    std::unique_ptr<LuaComponentProperties> (*makeProperties)();
    // A new component of the kind, its properties not yet applied.
    std::unique_ptr<LuaComponent> (*makeComponent)(LuaApiContext* context);
};

// Null for a number that names no kind that can be made.
const Kind* find(int32_t type);

} // namespace LuaComponentKinds
