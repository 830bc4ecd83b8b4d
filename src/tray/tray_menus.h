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
// Destroys the main menu (with its sub-menus) when the tray icon goes.
void DestroyMainTrayMenu();

}  // namespace corvix
