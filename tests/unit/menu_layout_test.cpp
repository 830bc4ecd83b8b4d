/*
 * Checks the tray menu that BuildTrayMenuLayout lays out for a list of config names and a set of
 * flags, and the entry states that ConnectionMenuStateFor and ServiceMenuStateFor choose. Layouts
 * pass through Describe, which turns menu entries into text, so an expected menu is a list of
 * strings compared whole and in order. Join puts a case's own entries in front of kTail, the end
 * of the main menu that the layout cases share. The two state tests compare field by field and
 * print the input that failed.
 */
#include "menu_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

// One readable line per entry, so a wrong layout shows where it differs.
std::string Describe(const MenuItem& item) {
  // A non-zero labelId wins and prints as "#1024"; only with a zero id does the literal show, in
  // quotes, as in 'Auto connect'. The two forms keep a text from the string table apart from a
  // fixed one.
  const std::string label = item.labelId != 0 ? "#" + std::to_string(item.labelId) : "'" + item.literal + "'";
  const std::string check = item.checked ? " checked" : "";
  // Separators and owner-drawn entries return before label and check mark are used, so the
  // comparison does not cover those fields for them. Command leaves the switch for the common
  // return below.
  switch (item.kind) {
    case MenuItemKind::Separator:
      return "---";
    case MenuItemKind::OwnerDraw:
      return "drawn " + std::to_string(item.id);
    case MenuItemKind::SubMenu:
      return "sub " + std::to_string(item.subMenu) + " " + label + check;
    case MenuItemKind::Command:
      break;
  }
  return std::to_string(item.id) + " " + label + check;
}

// Keeps the menu's order and gives one line per entry, so comparing two lists also checks the
// number and order of entries.
std::vector<std::string> Describe(const std::vector<MenuItem>& menu) {
  std::vector<std::string> lines;
  for (const MenuItem& item : menu) lines.push_back(Describe(item));
  return lines;
}

using Lines = std::vector<std::string>;

// 'Auto run' is checked and 'Auto connect' is not because the flag sets in Layouts all set autoRun
// and leave autoConnect out. A case with other values for these two needs a tail of its own.
const Lines kTail = {"drawn 224", "225 #1024", "226 #1025", "227 #1026", "228 'Auto connect'", "229 'Auto run' checked",
                     "222 #1008", "223 #1009"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// An empty connections list expects no per-connection menus at all, and an empty service list
// expects a service menu without entries. connections[i] belongs to the main menu's "sub i" line.
struct LayoutCase {
  const char* name;
  std::vector<std::string> configs;
  MenuFlags flags;
  Lines main;
  std::vector<Lines> connections;
  Lines service;
};

TEST(BuildTrayMenuLayout, Layouts) {
  const MenuFlags defaults{.allowProxy = true, .allowEdit = true, .autoRun = true};
  const MenuFlags withService{.allowService = true, .allowProxy = true, .allowEdit = true, .autoRun = true};
  const MenuFlags serviceOnly{
      .serviceOnly = true, .allowService = true, .allowProxy = true, .allowEdit = true, .autoRun = true};
  // Proxy and edit are both left out here, and the case that uses this set expects neither the 221
  // entry nor the 70x entries.
  const MenuFlags serviceNoEdit{.allowService = true, .autoRun = true};
  // Both lists use the ids 901 to 903 and differ only in their labels: 1016 to 1018 inside the
  // service sub-menu, 1019 to 1021 where the entries stand directly in the main menu.
  const Lines serviceSubMenu = {"901 #1016", "902 #1017", "903 #1018"};
  const Lines serviceAsConnection = {"901 #1019", "902 #1020", "903 #1021"};

  // Per-connection ids are a base plus the config's index, so the third config (index 2) gets 302,
  // 402, 502 and 602. A single config has its entries in the main menu, while two or more each get
  // a sub-menu numbered by index; -2 marks the service sub-menu. Service only drops the 30x, 40x
  // and 50x entries and the service sub-menu.
  const LayoutCase cases[] = {
      {"one config, default settings",
       {"office"},
       defaults,
       Join({{"drawn 900", "300 #1010", "400 #1011", "500 #1012", "---", "600 #1013", "700 #1014", "---", "221 #1007",
              "---"},
             kTail}),
       {},
       {}},
      {"one config with the service sub-menu",
       {"office"},
       withService,
       Join({{"drawn 900", "300 #1010", "400 #1011", "500 #1012", "---", "600 #1013", "700 #1014", "---",
              "sub -2 #1006", "---", "221 #1007", "---"},
             kTail}),
       {},
       serviceSubMenu},
      {"one config, service only",
       {"office"},
       serviceOnly,
       Join({{"drawn 900"}, serviceAsConnection, {"---", "600 #1013", "700 #1014", "---"}, kTail}),
       {},
       {}},
      {"empty table, default settings", {}, defaults, Join({{"drawn 900", "221 #1007", "---"}, kTail}), {}, {}},
      {"empty table with the service sub-menu",
       {},
       withService,
       Join({{"drawn 900", "sub -2 #1006", "---", "221 #1007", "---"}, kTail}),
       {},
       serviceSubMenu},
      {"two configs, service only",
       {"a", "b"},
       serviceOnly,
       Join({{"drawn 900", "sub 0 'a'", "sub 1 'b'", "---"}, serviceAsConnection, {"---"}, kTail}),
       {{"600 #1013", "700 #1014"}, {"601 #1013", "701 #1014"}},
       {}},
      {"three configs with service, without proxy and edit",
       {"a", "b", "c"},
       serviceNoEdit,
       Join({{"drawn 900", "sub 0 'a'", "sub 1 'b'", "sub 2 'c'", "---", "sub -2 #1006", "---"}, kTail}),
       {{"300 #1010", "400 #1011", "500 #1012", "---", "600 #1013"},
        {"301 #1010", "401 #1011", "501 #1012", "---", "601 #1013"},
        {"302 #1010", "402 #1011", "502 #1012", "---", "602 #1013"}},
       serviceSubMenu},
  };
  for (const LayoutCase& c : cases) {
    const TrayMenuLayout layout = BuildTrayMenuLayout(c.configs, c.flags);
    EXPECT_EQ(Describe(layout.main), c.main) << c.name;
    // Must be an ASSERT: the loop below indexes layout.connections by the expected count and would
    // read past the end of a shorter list. It ends the whole test, so later cases do not run.
    ASSERT_EQ(layout.connections.size(), c.connections.size()) << c.name;
    for (std::size_t i = 0; i < c.connections.size(); ++i) {
      EXPECT_EQ(Describe(layout.connections[i]), c.connections[i]) << c.name << ", connection " << i;
    }
    EXPECT_EQ(Describe(layout.service), c.service) << c.name;
  }
}

TEST(BuildTrayMenuLayout, AutoConnectAndAutoRunCheckMarks) {
  const MenuFlags autoConnectOnly{.autoConnect = true};
  const Lines main = Describe(BuildTrayMenuLayout({"a", "b"}, autoConnectOnly).main);
  // The main menu ends with 228, 229, 222 and 223, so the range from the fourth last up to the
  // second last holds just the two entries with check marks. The menu must have at least four
  // entries.
  const Lines tail(main.end() - 4, main.end() - 2);
  EXPECT_EQ(tail, (Lines{"228 'Auto connect' checked", "229 'Auto run'"}));
}

TEST(ConnectionMenuStateFor, EntriesByKind) {
  // Kinds other than the four named ones, here 3, 5 and -1, must give the same state as an empty
  // initialiser. While stopping, the check mark stays although disconnecting is no longer offered.
  const struct {
    int kind;
    ConnectionMenuState state;
  } cases[] = {
      {kMenuDisconnected, {.changesEntries = true, .connectEnabled = true}},
      {kMenuConnecting, {.changesEntries = true, .disconnectEnabled = true, .showStatusEnabled = true}},
      {kMenuConnected, {.changesEntries = true, .disconnectEnabled = true, .showStatusEnabled = true, .checked = true}},
      {kMenuStopping, {.changesEntries = true, .showStatusEnabled = true, .checked = true}},
      {3, {}},
      {5, {}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    const ConnectionMenuState state = ConnectionMenuStateFor(c.kind);
    EXPECT_EQ(state.changesEntries, c.state.changesEntries) << "kind " << c.kind;
    EXPECT_EQ(state.connectEnabled, c.state.connectEnabled) << "kind " << c.kind;
    EXPECT_EQ(state.disconnectEnabled, c.state.disconnectEnabled) << "kind " << c.kind;
    EXPECT_EQ(state.showStatusEnabled, c.state.showStatusEnabled) << "kind " << c.kind;
    EXPECT_EQ(state.checked, c.state.checked) << "kind " << c.kind;
  }
}

TEST(ServiceMenuStateFor, EntriesByServiceState) {
  // Starting blocks all three entries just as an unavailable service does, so no second command
  // can be given before the state settles.
  const struct {
    int serviceState;
    bool start, stop, restart;
  } cases[] = {
      {-1, false, false, false},  // unavailable
      {0, true, false, false},    // stopped
      {1, false, false, false},   // starting
      {2, false, true, true},     // running
  };
  for (const auto& c : cases) {
    const ServiceMenuState state = ServiceMenuStateFor(c.serviceState);
    EXPECT_EQ(state.startEnabled, c.start) << "service state " << c.serviceState;
    EXPECT_EQ(state.stopEnabled, c.stop) << "service state " << c.serviceState;
    EXPECT_EQ(state.restartEnabled, c.restart) << "service state " << c.serviceState;
  }
}

}  // namespace
}  // namespace corvix
