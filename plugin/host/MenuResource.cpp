/*
 * Builds the editor's main menu as nested containers and finds entries in it by their text.
 * GetMenuResource, SearchPluginMenuResource and HostResetMenus work on one shared menu object,
 * while SearchMenuResource walks whatever container it is given. A reset assigns new content to
 * the shared object, so a caller that changed the menu finds those changes gone.
 */
#include "MenuResource.h"

#include "HostIds.h"

namespace {

// Commands share one id, so they are inserted as repeated entries and have to be read back by
// index, not by id.
BaseContainer subMenu(const char* title, std::initializer_list<const char*> commands)
{
    BaseContainer sub(MENURESOURCE_SUBMENU);
    sub.InsData(MENURESOURCE_SUBTITLE, GeData(String(title)));
    for (const char* c : commands)
        sub.InsData(MENURESOURCE_COMMAND, GeData(String(c)));
    return sub;
}

BaseContainer buildMainMenu(bool withPluginsMenu)
{
    BaseContainer menu(HostFourCC("MEDT"));
    menu.InsData(MENURESOURCE_SUBMENU, GeData(subMenu("IDS_EDITOR_FILE", {"IDM_NEU", "IDM_OEFFNE"})));
    menu.InsData(MENURESOURCE_SUBMENU, GeData(subMenu("IDS_EDITOR_EDIT", {"IDM_UNDO", "IDM_REDO"})));
    if (withPluginsMenu)
        menu.InsData(MENURESOURCE_SUBMENU, GeData(subMenu("IDS_EDITOR_PLUGINS", {"IDM_PLUGINS"})));
    menu.InsData(MENURESOURCE_SUBMENU, GeData(subMenu("IDS_EDITOR_WINDOW", {"IDM_WINDOW"})));
    return menu;
}

// Built on first use, with the plug-ins menu, and kept until the program ends.
BaseContainer& mainMenu()
{
    static BaseContainer menu = buildMainMenu(true);
    return menu;
}

} // namespace

void HostResetMenus(Bool withPluginsMenu)
{
    // Assigning through the reference keeps the object's address, so a pointer from
    // GetMenuResource still names the current menu.
    mainMenu() = buildMainMenu(withPluginsMenu);
}

BaseContainer* GetMenuResource(const String& menuname)
{
    return menuname == "M_EDITOR" ? &mainMenu() : nullptr;
}

Bool SearchMenuResource(BaseContainer* bc, const String& searchstr)
{
    if (bc == nullptr)
        return false;
    for (Int32 i = 0; i < bc->GetDataCount(); ++i)
    {
        const GeData* d = bc->GetIndexData(i);
        // The id test keeps titles out: searching "IDS_EDITOR_FILE" finds nothing, "IDM_NEU" is
        // found one level down.
        if (bc->GetIndexId(i) == MENURESOURCE_COMMAND && d->GetType() == GeData::DA_STRING_ID && d->GetString() == searchstr)
            return true;
        if (BaseContainer* sub = d->GetContainer())
            if (SearchMenuResource(sub, searchstr))
                return true;
    }
    return false;
}

// Looks at the top level only and returns the entry inside the shared menu, so edits through it
// change the menu itself.
GeData* SearchPluginMenuResource(const String& identifier)
{
    BaseContainer& menu = mainMenu();
    for (Int32 i = 0; i < menu.GetDataCount(); ++i)
    {
        GeData* d = const_cast<GeData*>(menu.GetIndexData(i));
        const BaseContainer* sub = d->GetContainer();
        if (menu.GetIndexId(i) == MENURESOURCE_SUBMENU && sub && sub->GetString(MENURESOURCE_SUBTITLE) == identifier)
            return d;
    }
    return nullptr;
}
