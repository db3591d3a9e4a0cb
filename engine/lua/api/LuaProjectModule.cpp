// The module "project": the current project's graphs and nodes, loading a project file or
// starting a new one, and the selection of the graph editor. It also names the values of the
// interaction preferences.
#include <lua.hpp>

#include <vector>

#include "api/ApiItemAccess.h"
#include "api/ApiPinAccess.h"
#include "api/zizuza.h"
#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/LuaGraphScriptGuard.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "nodes/ChangeManager.h"

namespace luaProjectModule
{
constexpr const char* moduleName = "project";
using Zizuza::ApiProjectManager;

int getSceneGraph(lua_State* L)
{
    Zizuza::ApiRootNodeGraph* root = ApiProjectManager::rootNodeGraph();
    if (root == nullptr)
        luaL_error(L, "Tried to access the scene graph, but the scene graph hasn't finished loading yet.");
    luaPushNodeGraph(L, root);
    return 1;
}

int getCurrentProject(lua_State* L)
{
    luaPushString(L, ApiProjectManager::getCurrentProject());
    return 1;
}

int loadedFromPackage(lua_State* L)
{
    lua_pushboolean(L, ApiProjectManager::loadedFromPackage());
    return 1;
}

int getPreferences(lua_State* L)
{
    luaPushNode(L, ApiProjectManager::applicationPreferences());
    return 1;
}

// nil while no project exists (during a load), as for the preview render target.
int getProjectSettings(lua_State* L)
{
    Zizuza::ApiNodeGraph* settings = ApiProjectManager::projectSettings();
    luaPushNode(L, settings != nullptr ? settings->findFirstNode(NT_PROJECT_SETTINGS) : nullptr);
    return 1;
}

int getPreviewRenderTarget(lua_State* L)
{
    luaPushNode(L, ApiProjectManager::previewRenderTarget());
    return 1;
}

int getMaterialBall(lua_State* L)
{
    luaPushNode(L, ApiProjectManager::materialBall());
    return 1;
}

// A missing or refused file is reported by the engine and by the false result, not raised.
// A scripted graph's script may not replace the project that holds it.
int load(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    luaCheckNotGraphScript(L, "load");
    lua_pushboolean(L, ApiProjectManager::loadProject(path));
    return 1;
}

int reset(lua_State* L)
{
    luaCheckNotGraphScript(L, "reset");
    ApiProjectManager::resetProject();
    lua_pushboolean(L, true);
    return 1;
}

ChangeManager& changeManager(lua_State* L)
{
    ChangeManager* manager = ChangeManager::instance();
    if (manager == nullptr)
        luaL_error(L, "there is no selection without a running engine");
    return *manager;
}

int getSelection(lua_State* L)
{
    std::vector<NodeItem*> items;
    changeManager(L).selectedItems(items);
    lua_createtable(L, int(items.size()), 0);
    for (size_t index = 0; index < items.size(); ++index)
    {
        luaPushItem(L, apiPinAccess::toHandle(items[index]));
        lua_rawseti(L, -2, int(index + 1));
    }
    return 1;
}

int clearSelection(lua_State* L)
{
    changeManager(L).clearSelection();
    return 0;
}

int select(lua_State* L)
{
    NodeItem* item = apiItemAccess::itemPointer(luaCheckItem(L, 1));
    changeManager(L).select(item, false, false);
    return 0;
}

int deselect(lua_State* L)
{
    NodeItem* item = apiItemAccess::itemPointer(luaCheckItem(L, 1));
    changeManager(L).deselect(item);
    return 0;
}

const std::vector<LuaConstantTableDeclaration> constantTables = {
    {"modKeys",
     "Modifier keys configured in Zizuza.",
     {{"NULL", 0}, {"NONE", 1}, {"SHIFT", 2}, {"CTRL", 3}, {"ALT", 4}, {"CMD_WIN", 5}}},
    {"mouseButtons",
     "Buttons on a mouse.",
     {{"LMB", 1},
      {"MMB", 2},
      {"RMB", 3},
      {"WHEEL", 4},
      {"WHEEL_AND_MMB", 5},
      {"WHEEL_AND_RMB", 6},
      {"WHEEL_AND_LMB", 7}}},
    {"colorPickerSpaces", "Spaces used for colour picking.", {{"LINEAR", 1}, {"sRGB", 2}}},
    {"scrollWheelActions", "Behaviours of the scroll wheel.", {{"ZOOM", 1}, {"SCROLL", 2}}},
    {"viewPortModes", "Render viewport modes.", {{"OPENGL", 1}, {"SOFTWARE", 2}}},
};

const LuaArgDoc itemParameter{"item", "node", "The node or node graph."};

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Functionality to manage Zizuza projects.");
    luaDeclareConstantTables(moduleName, constantTables);
    luaDeclareFunctions(
        moduleName,
        {
            {"getSceneGraph",
             getSceneGraph,
             "Returns the scene graph of the project (root graph).",
             {},
             {{"sceneGraph", "graph", "The scene graph."}}},
            {"getCurrentProject",
             getCurrentProject,
             "Returns the absolute path of the current project file.",
             {},
             {{"filePath", "string", "Path of the project file, an empty string if it was never saved."}}},
            {"loadedFromPackage",
             loadedFromPackage,
             "Checks if the current project was loaded from a package.",
             {},
             {{"fromPackage", "boolean", "true if the project was loaded from a DRUX package."}}},
            {"getPreferences",
             getPreferences,
             "Returns the application preferences node.",
             {},
             {{"prefs", "node", "The application preferences node."}}},
            {"getProjectSettings",
             getProjectSettings,
             "Returns the project settings node of the current project.",
             {},
             {{"prefs", "node", "The project settings node."}}},
            {"getPreviewRenderTarget",
             getPreviewRenderTarget,
             "Returns the render target used for material previews in the current project.",
             {},
             {{"renderTarget", "node", "The preview render target node."}}},
            {"getMaterialBall",
             getMaterialBall,
             "Returns the mesh node that shows materials in material previews.",
             {},
             {{"materialBall", "node", "The material ball mesh node."}}},
            {"load",
             load,
             "Loads a project (an RVS scene or a DRUX package). Handles into the old project become invalid.",
             {{"filePath", "string", "Absolute path of the project file."}},
             {{"success", "boolean", "true if the project was loaded."}}},
            {"reset",
             reset,
             "Closes the current project and starts a new, empty one. Handles into the old project become "
             "invalid.",
             {},
             {{"success", "boolean", "Always true."}}},
            {"getSelection",
             getSelection,
             "Returns the selected nodes and node graphs.",
             {},
             {{"selection", "table", "Array of the selected items."}}},
            {"clearSelection", clearSelection, "Clears the selection.", {}, {}},
            {"select", select, "Adds an item to the selection.", {itemParameter}, {}},
            {"deselect", deselect, "Removes an item from the selection.", {itemParameter}, {}},
        });
    return 0;
}

const int registered = registerModule();
} // namespace luaProjectModule
