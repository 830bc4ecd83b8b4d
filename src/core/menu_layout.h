#pragma once
// The tray menus as data: which entries, labels, identifiers and sub-menus, and how they are greyed
// and checked as connections and the service change state.
#include <cstdint>
#include <string>
#include <vector>

namespace corvix {

enum class MenuItemKind { Command, Separator, SubMenu, OwnerDraw };

constexpr int kServiceSubMenu = -2;

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Command;
  unsigned id = 0;              // command identifier
  std::uint16_t labelId = 0;    // catalogue label, when not 0
  std::string literal;          // label text when labelId is 0 (config names, "Auto connect", "Auto run")
  int subMenu = -1;             // connection index, or kServiceSubMenu, for a SubMenu entry
  bool checked = false;
};

struct MenuFlags {
  bool serviceOnly = false;
  bool allowService = false;
  bool allowProxy = false;
  bool allowEdit = false;
  bool autoConnect = false;  // check mark of "Auto connect"
  bool autoRun = false;      // check mark of "Auto run"
};

struct TrayMenuLayout {
  std::vector<MenuItem> main;
  std::vector<std::vector<MenuItem>> connections;  // one per connection when the count is not 1
  std::vector<MenuItem> service;                   // Start, Stop, Restart when offered
};

TrayMenuLayout BuildTrayMenuLayout(const std::vector<std::string>& configNames, const MenuFlags& flags);

// Kinds passed to SetConnectionMenuState.
enum ConnectionMenuKind : int {
  kMenuDisconnected = 0,
  kMenuConnecting = 1,
  kMenuConnected = 2,
  kMenuStopping = 4,
};

struct ConnectionMenuState {
  bool changesEntries = false;  // false for unknown kinds
  bool connectEnabled = false;
  bool disconnectEnabled = false;
  bool showStatusEnabled = false;
  bool checked = false;  // the connection's entry in the main menu
};

ConnectionMenuState ConnectionMenuStateFor(int kind);

struct ServiceMenuState {
  bool startEnabled = false;
  bool stopEnabled = false;
  bool restartEnabled = false;
};

ServiceMenuState ServiceMenuStateFor(int serviceState);

}  // namespace corvix
