/*
 * Maps a kind's number to two factory functions, one for the default properties and one for the
 * component. The templates turn a pair of classes into plain function pointers, so a caller that
 * has found a row can create either object without including its class.
 */
#include "lua/gui/LuaComponentKinds.h"

#include "lua/gui/LuaBitmap.h"
#include "lua/gui/LuaBitmapProperties.h"
#include "lua/gui/LuaColourSwatch.h"
#include "lua/gui/LuaColourSwatchProperties.h"
#include "lua/gui/LuaComboBox.h"
#include "lua/gui/LuaComboBoxProperties.h"
#include "lua/gui/LuaTextEditor.h"
#include "lua/gui/LuaTextEditorProperties.h"
#include "lua/gui/LuaButton.h"
#include "lua/gui/LuaButtonProperties.h"
#include "lua/gui/LuaCheckBox.h"
#include "lua/gui/LuaCheckBoxProperties.h"
#include "lua/gui/LuaLabel.h"
#include "lua/gui/LuaLabelProperties.h"
#include "lua/gui/LuaNumericBox.h"
#include "lua/gui/LuaNumericBoxProperties.h"
#include "lua/gui/LuaProgressBar.h"
#include "lua/gui/LuaProgressBarProperties.h"
#include "lua/gui/LuaSlider.h"
#include "lua/gui/LuaSliderProperties.h"
#include "lua/gui/LuaGroup.h"
#include "lua/gui/LuaGroupProperties.h"
#include "lua/gui/LuaPanelStack.h"
#include "lua/gui/LuaPanelStackProperties.h"
#include "lua/gui/LuaTable.h"
#include "lua/gui/LuaTableProperties.h"
#include "lua/gui/LuaTabs.h"
#include "lua/gui/LuaTabsProperties.h"
#include "lua/gui/LuaWindow.h"
#include "lua/gui/LuaWindowProperties.h"

namespace LuaComponentKinds
{
namespace
{

// Returns the base pointer, not the concrete one, so that each instantiation has the exact
// signature of Kind::makeProperties.
template <typename Properties>
std::unique_ptr<LuaComponentProperties> makeDefaults()
{
    return std::make_unique<Properties>();
}

// Requires a component class that can be constructed from the context alone.
template <typename Component>
std::unique_ptr<LuaComponent> makeComponentOf(LuaApiContext* context)
{
    return std::make_unique<Component>(context);
}

// Only takes the addresses of the factories and creates nothing. Being constexpr, it lets the
// table be initialised at compile time, before any static constructor could look something up in
// it.
template <typename Component, typename Properties>
constexpr Kind kindOf(int32_t type)
{
    return Kind{type, makeDefaults<Properties>, makeComponentOf<Component>};
}

// Rows may stand in any order, since find compares the numbers instead of indexing; a number used
// twice would only ever give its first row.
const Kind kinds[] = {
    kindOf<LuaGroup, LuaGroupProperties>(GROUP),
    kindOf<LuaPanelStack, LuaPanelStackProperties>(PANEL_STACK),
    kindOf<LuaTable, LuaTableProperties>(TABLE),
    kindOf<LuaTabs, LuaTabsProperties>(TABS),
    kindOf<LuaWindow, LuaWindowProperties>(WINDOW),
    kindOf<LuaButton, LuaButtonProperties>(BUTTON),
    kindOf<LuaCheckBox, LuaCheckBoxProperties>(CHECK_BOX),
    kindOf<LuaLabel, LuaLabelProperties>(LABEL),
    kindOf<LuaNumericBox, LuaNumericBoxProperties>(NUMERIC_BOX),
    kindOf<LuaProgressBar, LuaProgressBarProperties>(PROGRESS_BAR),
    kindOf<LuaSlider, LuaSliderProperties>(SLIDER),
    kindOf<LuaBitmap, LuaBitmapProperties>(BITMAP),
    kindOf<LuaColourSwatch, LuaColourSwatchProperties>(COLOUR_SWATCH),
    kindOf<LuaComboBox, LuaComboBoxProperties>(COMBO_BOX),
    kindOf<LuaTextEditor, LuaTextEditorProperties>(TEXT_EDITOR),
};

} // namespace

// The result points into the static table, so it stays valid and the caller doesn't own it. For
// example, 5 gives the combo box row, and 0 or 16 gives null.
const Kind* find(int32_t type)
{
    for (const Kind& kind : kinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

} // namespace LuaComponentKinds
