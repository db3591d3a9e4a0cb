#include "lua/gui/LuaComponentKinds.h"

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

template <typename Properties>
std::unique_ptr<LuaComponentProperties> makeDefaults()
{
    return std::make_unique<Properties>();
}

template <typename Component>
std::unique_ptr<LuaComponent> makeComponentOf(LuaApiContext* context)
{
    return std::make_unique<Component>(context);
}

template <typename Component, typename Properties>
constexpr Kind kindOf(int32_t type)
{
    return Kind{type, makeDefaults<Properties>, makeComponentOf<Component>};
}

const Kind kinds[] = {
    kindOf<LuaGroup, LuaGroupProperties>(GROUP),
    kindOf<LuaPanelStack, LuaPanelStackProperties>(PANEL_STACK),
    kindOf<LuaTable, LuaTableProperties>(TABLE),
    kindOf<LuaTabs, LuaTabsProperties>(TABS),
    kindOf<LuaWindow, LuaWindowProperties>(WINDOW),
};

} // namespace

const Kind* find(int32_t type)
{
    for (const Kind& kind : kinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

} // namespace LuaComponentKinds
