#pragma once
// The tray's pop-up menus, built from the connection table.
#include <windows.h>

#include "menu_layout.h"

namespace corvix {

void BuildTrayMenus();
void DestroyTrayMenus();
void RebuildTrayMenus();
void SetConnectionMenuState(int index, int kind);
void SetServiceMenuState();

HMENU MainTrayMenu();
// The menu that holds connection `index`'s entries (the main menu when there is one configuration) and
// the offset its command identifiers carry (0 there, `index` otherwise).
HMENU ConnectionEntriesMenu(int index, unsigned& offset);
// Sets or clears the check mark of entry `id` of the main menu (while connections run, the menus are
// not rebuilt, so a switch shows its new state this way).
void SetMainMenuCheck(unsigned id, bool checked);
// Destroys the main menu (with its sub-menus) when the tray icon goes.
void DestroyMainTrayMenu();

}  // namespace corvix
