/*
 * Describes the tray menu as lists of items and works out which entries are enabled; it creates no
 * menu itself. BuildTrayMenuLayout chooses between two shapes: a single configuration has its
 * commands directly in the main menu, while any other number gives each configuration a submenu.
 * The Append functions add groups of entries in display order, and both shapes end with the same
 * tail.
 */
#include "menu_layout.h"

#include <string>
#include <utility>

#include "settings.h"

namespace corvix {

namespace {

// Command identifiers: per-connection blocks of 50, then the single commands.
constexpr unsigned kConnectBase = 300;
// The bases stand 100 apart and the connection's index is added to them: index 7 gives 307 for
// connect and 407 for disconnect. An index of 100 would already land in the next block.
constexpr unsigned kDisconnectBase = 400;
constexpr unsigned kShowStatusBase = 500;
constexpr unsigned kViewLogBase = 600;
constexpr unsigned kEditConfigBase = 700;
constexpr unsigned kProxySettings = 221;
constexpr unsigned kAbout = 222;
constexpr unsigned kExit = 223;
constexpr unsigned kBuy = 224;
constexpr unsigned kExpirationDate = 225;
constexpr unsigned kAutoRouting = 226;
constexpr unsigned kExcludeList = 227;
constexpr unsigned kAutoConnect = 228;
constexpr unsigned kAutoRun = 229;
constexpr unsigned kBanner = 900;
constexpr unsigned kServiceStart = 901;
constexpr unsigned kServiceStop = 902;
constexpr unsigned kServiceRestart = 903;

// Catalogue labels.
constexpr std::uint16_t kLabelService = 1006;
constexpr std::uint16_t kLabelProxySettings = 1007;
constexpr std::uint16_t kLabelAbout = 1008;
constexpr std::uint16_t kLabelExit = 1009;
constexpr std::uint16_t kLabelConnect = 1010;
constexpr std::uint16_t kLabelDisconnect = 1011;
constexpr std::uint16_t kLabelShowStatus = 1012;
constexpr std::uint16_t kLabelViewLog = 1013;
constexpr std::uint16_t kLabelEditConfig = 1014;
constexpr std::uint16_t kLabelServiceStart = 1016;
constexpr std::uint16_t kLabelServiceStop = 1017;
constexpr std::uint16_t kLabelServiceRestart = 1018;
constexpr std::uint16_t kLabelServiceConnect = 1019;
constexpr std::uint16_t kLabelServiceDisconnect = 1020;
constexpr std::uint16_t kLabelServiceReconnect = 1021;
constexpr std::uint16_t kLabelExpirationDate = 1024;
constexpr std::uint16_t kLabelAutoRouting = 1025;
constexpr std::uint16_t kLabelExcludeList = 1026;

// Leaves the kind at MenuItem's default, as Checkable does; the other helpers set it.
MenuItem Command(unsigned id, std::uint16_t labelId) {
  MenuItem item;
  item.id = id;
  item.labelId = labelId;
  return item;
}

MenuItem Separator() {
  MenuItem item;
  item.kind = MenuItemKind::Separator;
  return item;
}

MenuItem OwnerDrawn(unsigned id) {
  MenuItem item;
  item.kind = MenuItemKind::OwnerDraw;
  item.id = id;
  return item;
}

// Takes its text directly instead of a catalogue number.
MenuItem Checkable(unsigned id, std::string literal, bool checked) {
  MenuItem item;
  item.id = id;
  item.literal = std::move(literal);
  item.checked = checked;
  return item;
}

// The text comes from one of two places: the service entry passes a catalogue label and an empty
// literal, a connection passes label 0 and its configuration's name.
MenuItem SubMenuEntry(int subMenu, std::uint16_t labelId, std::string literal) {
  MenuItem item;
  item.kind = MenuItemKind::SubMenu;
  item.labelId = labelId;
  item.literal = std::move(literal);
  item.subMenu = subMenu;
  return item;
}

// With serviceOnly set, the service commands stand in the main menu itself, so a submenu would
// repeat them. Both the entry and the submenu's contents ask this function, which keeps one from
// appearing without the other.
bool OffersServiceSubMenu(const MenuFlags& flags) { return flags.allowService && !flags.serviceOnly; }

bool OffersProxy(const MenuFlags& flags) { return flags.allowProxy && !flags.serviceOnly; }

void AppendConnectionCommands(std::vector<MenuItem>& menu, unsigned index) {
  menu.push_back(Command(kConnectBase + index, kLabelConnect));
  menu.push_back(Command(kDisconnectBase + index, kLabelDisconnect));
  menu.push_back(Command(kShowStatusBase + index, kLabelShowStatus));
}

// Uses the same identifiers as ServiceSubMenu under other labels, so a handler need not know which
// form was shown. The two forms exclude each other, so no identifier occurs twice in a layout.
void AppendServiceAsConnection(std::vector<MenuItem>& menu) {
  menu.push_back(Command(kServiceStart, kLabelServiceConnect));
  menu.push_back(Command(kServiceStop, kLabelServiceDisconnect));
  menu.push_back(Command(kServiceRestart, kLabelServiceReconnect));
}

void AppendFileCommands(std::vector<MenuItem>& menu, unsigned index, const MenuFlags& flags) {
  menu.push_back(Command(kViewLogBase + index, kLabelViewLog));
  if (flags.allowEdit) menu.push_back(Command(kEditConfigBase + index, kLabelEditConfig));
}

// Brings its own separator, as AppendProxy does, so a group that is left out leaves no doubled
// line behind.
void AppendServiceSubMenuEntry(std::vector<MenuItem>& menu, const MenuFlags& flags) {
  if (!OffersServiceSubMenu(flags)) return;
  menu.push_back(SubMenuEntry(kServiceSubMenu, kLabelService, {}));
  menu.push_back(Separator());
}

void AppendProxy(std::vector<MenuItem>& menu, const MenuFlags& flags) {
  if (!OffersProxy(flags)) return;
  menu.push_back(Command(kProxySettings, kLabelProxySettings));
  menu.push_back(Separator());
}

void AppendTail(std::vector<MenuItem>& menu, const MenuFlags& flags) {
  menu.push_back(OwnerDrawn(kBuy));
  menu.push_back(Command(kExpirationDate, kLabelExpirationDate));
  menu.push_back(Command(kAutoRouting, kLabelAutoRouting));
  menu.push_back(Command(kExcludeList, kLabelExcludeList));
  menu.push_back(Checkable(kAutoConnect, "Auto connect", flags.autoConnect));
  menu.push_back(Checkable(kAutoRun, "Auto run", flags.autoRun));
  menu.push_back(Command(kAbout, kLabelAbout));
  menu.push_back(Command(kExit, kLabelExit));
}

std::vector<MenuItem> SingleConnectionMain(const MenuFlags& flags) {
  std::vector<MenuItem> menu{OwnerDrawn(kBanner)};
  // The service takes the place of the connection's own commands here; the log and edit entries
  // below stay in either case.
  if (flags.serviceOnly) {
    AppendServiceAsConnection(menu);
  } else {
    AppendConnectionCommands(menu, 0);
  }
  menu.push_back(Separator());
  AppendFileCommands(menu, 0, flags);
  menu.push_back(Separator());
  AppendServiceSubMenuEntry(menu, flags);
  AppendProxy(menu, flags);
  AppendTail(menu, flags);
  return menu;
}

std::vector<MenuItem> SeveralConnectionsMain(const std::vector<std::string>& configNames, const MenuFlags& flags) {
  std::vector<MenuItem> menu{OwnerDrawn(kBanner)};
  for (std::size_t i = 0; i < configNames.size(); ++i) {
    // The submenu number is the position in configNames. BuildTrayMenuLayout fills
    // layout.connections in the same order, so the number also finds the matching submenu there.
    menu.push_back(SubMenuEntry(static_cast<int>(i), 0, configNames[i]));
  }
  // Without configurations this line would stand directly under the banner with nothing to divide.
  if (!configNames.empty()) menu.push_back(Separator());
  AppendServiceSubMenuEntry(menu, flags);
  if (flags.serviceOnly) {
    AppendServiceAsConnection(menu);
    menu.push_back(Separator());
  }
  AppendProxy(menu, flags);
  AppendTail(menu, flags);
  return menu;
}

std::vector<MenuItem> ConnectionSubMenu(unsigned index, const MenuFlags& flags) {
  std::vector<MenuItem> menu;
  // In service-only mode a connection's submenu shrinks to its file commands, since connecting is
  // then done through the service entries of the main menu.
  if (!flags.serviceOnly) {
    AppendConnectionCommands(menu, index);
    menu.push_back(Separator());
  }
  AppendFileCommands(menu, index, flags);
  return menu;
}

std::vector<MenuItem> ServiceSubMenu(const MenuFlags& flags) {
  if (!OffersServiceSubMenu(flags)) return {};
  return {Command(kServiceStart, kLabelServiceStart), Command(kServiceStop, kLabelServiceStop),
          Command(kServiceRestart, kLabelServiceRestart)};
}

}  // namespace

TrayMenuLayout BuildTrayMenuLayout(const std::vector<std::string>& configNames, const MenuFlags& flags) {
  TrayMenuLayout layout;
  layout.service = ServiceSubMenu(flags);
  // No configuration at all takes the other path too: the main menu then has no connection entries
  // and layout.connections stays empty. With exactly one it also stays empty, because its commands
  // are in the main menu.
  if (configNames.size() == 1) {
    layout.main = SingleConnectionMain(flags);
    return layout;
  }
  layout.main = SeveralConnectionsMain(configNames, flags);
  for (std::size_t i = 0; i < configNames.size(); ++i) {
    layout.connections.push_back(ConnectionSubMenu(static_cast<unsigned>(i), flags));
  }
  return layout;
}

// Members not named in a result keep their defaults, so each case lists only what it turns on. A
// kind that is not listed leaves changesEntries at its default as well.
ConnectionMenuState ConnectionMenuStateFor(int kind) {
  switch (kind) {
    case kMenuDisconnected:
      return {.changesEntries = true, .connectEnabled = true};
    case kMenuConnecting:
      return {.changesEntries = true, .disconnectEnabled = true, .showStatusEnabled = true};
    case kMenuConnected:
      return {.changesEntries = true, .disconnectEnabled = true, .showStatusEnabled = true, .checked = true};
    // While stopping, neither connect nor disconnect is turned on, so a second command cannot be
    // chosen midway; the status stays reachable and the check mark remains.
    case kMenuStopping:
      return {.changesEntries = true, .showStatusEnabled = true, .checked = true};
    default:
      return {};
  }
}

// Running turns on stop and restart, stopped turns on start alone. In any other state none of the
// three is turned on, so no command goes out while the service is still changing.
ServiceMenuState ServiceMenuStateFor(int serviceState) {
  switch (serviceState) {
    case kServiceRunning:
      return {.stopEnabled = true, .restartEnabled = true};
    case kServiceStopped:
      return {.startEnabled = true};
    default:  // unavailable or starting
      return {};
  }
}

}  // namespace corvix
