/*
 * Builds the tray's pop-up menus from a computed layout, keeps their handles, and greys or checks
 * their entries as connections and the service change state. A build creates the empty menus first
 * and then fills them, because entries of the main menu refer to the sub-menu handles. With
 * exactly one configuration its entries are addressed in the main menu with offset 0; otherwise
 * they are addressed in a sub-menu per connection, with the index as offset. The handles are
 * atomics shared between threads, and teardown swaps each for null before destroying its menu.
 */
#include "tray_menus.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "auto_run.h"
#include "config_folder.h"
#include "controller.h"
#include "globals.h"
#include "messages.h"
#include "owner_drawn_entries.h"
#include "saved_password_menu.h"

namespace corvix {

namespace {

// Connection threads grey and check entries while the main thread owns the menus.
std::atomic<HMENU> g_mainMenu{nullptr};
std::array<std::atomic<HMENU>, kMaxConnections> g_connectionMenus{};
std::atomic<HMENU> g_serviceMenu{nullptr};
// How many connection menus the last build made, so that teardown does not depend on the table's
// current count.
std::atomic<int> g_connectionMenuCount{0};

// Each block has room for 100 connections: index 2 of several gets 302, 402 and 502, while index
// 100 would give connect 400, the disconnect id of index 0.
constexpr unsigned kConnectBase = 300;
constexpr unsigned kDisconnectBase = 400;
constexpr unsigned kShowStatusBase = 500;

std::string LabelOf(const MenuItem& item) {
  return item.labelId != 0 ? LoadMessageText(item.labelId) : item.literal;
}

HMENU SubMenuOf(int subMenu) {
  return subMenu == kServiceSubMenu ? g_serviceMenu.load() : g_connectionMenus[subMenu].load();
}

void AppendItems(HMENU menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    const UINT checked = item.checked ? MF_CHECKED : MF_UNCHECKED;
    switch (item.kind) {
      case MenuItemKind::Separator:
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case MenuItemKind::SubMenu:
        // With MF_POPUP the id argument carries the sub-menu's handle, so that menu must already
        // exist; SetConnectionMenuState later finds the entry by this handle.
        AppendMenuA(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(SubMenuOf(item.subMenu)),
                    LabelOf(item).c_str());
        break;
      case MenuItemKind::OwnerDraw:
        AppendMenuA(menu, MF_OWNERDRAW, item.id, reinterpret_cast<LPCSTR>(OwnerDrawnItemData(item.id)));
        break;
      case MenuItemKind::Command:
        AppendMenuA(menu, MF_STRING | checked, item.id, LabelOf(item).c_str());
        break;
    }
  }
}

MenuFlags CurrentMenuFlags() {
  const Settings& settings = TheSettings();
  MenuFlags flags;
  flags.serviceOnly = FlagIsOn(settings.service_only);
  flags.allowService = FlagIsOn(settings.allow_service);
  flags.allowProxy = FlagIsOn(settings.allow_proxy);
  flags.allowEdit = FlagIsOn(settings.allow_edit);
  flags.autoConnect = TheController().FAutoConnect;
  flags.autoRun = IsAutoRunEnabled();
  return flags;
}

std::vector<std::string> ConfigNames() {
  std::vector<std::string> names;
  const int count = TheTable().count.load();
  for (int i = 0; i < count; ++i) names.push_back(TheTable().records[i].config_name);
  return names;
}

// Appends without clearing, so the menus must be new and empty; every connection then starts out
// in the disconnected state.
void FillTrayMenus(const TrayMenuLayout& layout) {
  for (std::size_t i = 0; i < layout.connections.size(); ++i) AppendItems(g_connectionMenus[i], layout.connections[i]);
  AppendItems(g_serviceMenu, layout.service);
  AppendItems(g_mainMenu, layout.main);
  const int count = TheTable().count.load();
  for (int i = 0; i < count; ++i) SetConnectionMenuState(i, kMenuDisconnected);
  SetServiceMenuState();
}

void Enable(HMENU menu, unsigned id, bool enabled) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

// Expects the old menus to be destroyed already: storing the new handles overwrites the earlier
// ones without freeing them.
void BuildTrayMenus() {
  const int count = TheTable().count.load();
  g_mainMenu = CreatePopupMenu();
  for (int i = 0; i < count; ++i) g_connectionMenus[i] = CreatePopupMenu();
  g_connectionMenuCount = count;
  g_serviceMenu = CreatePopupMenu();
  FillTrayMenus(BuildTrayMenuLayout(ConfigNames(), CurrentMenuFlags()));
  SyncForgetPasswordEntries();
}

void DestroyTrayMenus() {
  // Destroying the main menu also destroys the sub-menus attached to it; the others go one by one.
  DestroyMainTrayMenu();
  for (int i = 0; i < g_connectionMenuCount.load(); ++i) {
    // IsMenu skips sub-menus that went with the main menu, whose stored handles are stale by now,
    // so only unattached ones are destroyed here.
    if (HMENU menu = g_connectionMenus[i].exchange(nullptr); menu && IsMenu(menu)) DestroyMenu(menu);
  }
  if (HMENU menu = g_serviceMenu.exchange(nullptr); menu && IsMenu(menu)) DestroyMenu(menu);
}

void RebuildTrayMenus() {
  DestroyTrayMenus();
  ScanConfigFolder();
  BuildTrayMenus();
}

void SetConnectionMenuState(int index, int kind) {
  const bool single = TheTable().count.load() == 1;
  HMENU menu = single ? g_mainMenu.load() : g_connectionMenus[index].load();
  const unsigned offset = single ? 0 : static_cast<unsigned>(index);
  const ConnectionMenuState state = ConnectionMenuStateFor(kind);
  if (!single) {
    CheckMenuItem(g_mainMenu, static_cast<UINT>(reinterpret_cast<UINT_PTR>(menu)),
                  MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
  }
  // A state may move only the check mark on the connection's sub-menu; its entries then stay
  // enabled or greyed as they were.
  if (!state.changesEntries) return;
  Enable(menu, kConnectBase + offset, state.connectEnabled);
  Enable(menu, kDisconnectBase + offset, state.disconnectEnabled);
  Enable(menu, kShowStatusBase + offset, state.showStatusEnabled);
}

void SetServiceMenuState() {
  const Settings& settings = TheSettings();
  // The service entries are touched only when one of the two settings is on; service_only wins
  // when both are, and the entries are then looked up in the main menu.
  if (!FlagIsOn(settings.allow_service) && !FlagIsOn(settings.service_only)) return;
  HMENU menu = FlagIsOn(settings.service_only) ? g_mainMenu.load() : g_serviceMenu.load();
  const ServiceMenuState state = ServiceMenuStateFor(settings.service_state);
  Enable(menu, 901, state.startEnabled);
  Enable(menu, 902, state.stopEnabled);
  Enable(menu, 903, state.restartEnabled);
}

HMENU MainTrayMenu() { return g_mainMenu.load(); }

HMENU ConnectionEntriesMenu(int index, unsigned& offset) {
  const bool single = TheTable().count.load() == 1;
  offset = single ? 0 : static_cast<unsigned>(index);
  return single ? g_mainMenu.load() : g_connectionMenus[index].load();
}

void SetMainMenuCheck(unsigned id, bool checked) {
  if (HMENU menu = g_mainMenu.load()) CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void DestroyMainTrayMenu() {
  if (HMENU menu = g_mainMenu.exchange(nullptr); menu && IsMenu(menu)) DestroyMenu(menu);
}

}  // namespace corvix
