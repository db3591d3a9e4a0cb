// The host's menu resources: containers of sub-menus (5) with a title (4), commands (3),
// separators (2) and texts. The host's main menu "M_EDITOR" holds a sub-menu per host menu, one
// of them "IDS_EDITOR_PLUGINS".
#pragma once

#include "BaseContainer.h"

// The menu resource of the name, null when the host has none.
BaseContainer* GetMenuResource(const String& menuname);
// True when a command entry of the menu or of its sub-menus equals the text.
Bool SearchMenuResource(BaseContainer* bc, const String& searchstr);
// The entry of the host's main menu whose sub-menu has the title, null when none has it.
GeData* SearchPluginMenuResource(const String& identifier = String("IDS_EDITOR_PLUGINS"));
// Host side: the main menu as the host builds it at start, with or without the plug-ins menu.
void HostResetMenus(Bool withPluginsMenu = true);
