/*
 * Builds the tray menus in this process for a chosen connection table and settings, reads them
 * back through the Win32 menu functions and compares them with expected lines of text. The fixture
 * resets the global state, Build fills the table and creates the menus, and the two Describe
 * functions turn a menu into strings. Settings and the controller's flag are set before Build, and
 * tests that build repeatedly destroy the menus after each round.
 */
#include "tray_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// What an entry of a built menu looks like: identifier and label, or "---" for a separator and
// "> label" for a sub-menu; then " greyed" and " checked" as they apply.
std::string Describe(HMENU menu, int position) {
  char label[300] = {};
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = label;
  info.cch = sizeof label;
  // TRUE makes the number a position rather than a command identifier. A failed lookup gives "?",
  // so the comparison fails with a readable difference.
  if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return "?";
  if (info.fType & MFT_SEPARATOR) return "---";
  std::string line;
  if (info.hSubMenu) {
    line = "> " + std::string(label);
  } else if (info.wID == 900 || info.wID == 224) {
    line = std::to_string(info.wID);  // drawn by hand: the label is not text
  } else {
    line = std::to_string(info.wID) + " " + label;
  }
  // MFS_GRAYED spans two bits, and an entry with either one set counts as greyed.
  if (info.fState & MFS_GRAYED) line += " greyed";
  if (info.fState & MFS_CHECKED) line += " checked";
  return line;
}

std::vector<std::string> Describe(HMENU menu) {
  std::vector<std::string> lines;
  // GetMenuItemCount returns -1 for an invalid menu, so the loop is skipped and the result is an
  // empty list.
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) lines.push_back(Describe(menu, position));
  return lines;
}

using Lines = std::vector<std::string>;

const Lines kTail = {"224", "225 Expiration Date", "226 Auto Routing", "227 VPN Exclude List", "228 Auto connect",
                     "229 Auto run", "222 About", "223 Exit"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class TrayMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    Settings& settings = TheSettings();
    // window_ is created before SetUp and destroyed after TearDown, so this handle stays valid for
    // the whole test.
    settings.hWnd = window_.get();
    // The defaults a fresh installation stores.
    settings.allow_edit = std::string("1");
    settings.allow_service = std::string("0");
    settings.allow_proxy = std::string("1");
    settings.service_only = std::string("0");
    settings.service_state = kServiceUnavailable;
    // ResetSettings does not touch the controller, and the auto-connect test leaves this flag
    // true.
    TheController().FAutoConnect = false;
  }

  void TearDown() override {
    // For tests that already destroyed their menus this is a second call in a row, so
    // DestroyTrayMenus must cope with having none.
    DestroyTrayMenus();
    testing::ResetTable();
    TheSettings().hWnd = nullptr;
  }

  // Fills records from index 0, so {"a", "b"} sets records 0 and 1 and a count of 2. ASSERT_TRUE
  // needs a function returning void, and its failure leaves Build, not the calling test.
  static void Build(std::initializer_list<const char*> names) {
    ConnectionTable& table = TheTable();
    int count = 0;
    for (const char* name : names) table.records[count++].config_name = name;
    table.count = count;
    BuildTrayMenus();
    ASSERT_TRUE(IsMenu(MainTrayMenu()));
  }

  static HMENU SubMenu(int position) { return GetSubMenu(MainTrayMenu(), position); }

  testing::HiddenWindow window_;
};

TEST_F(TrayMenus, OneConfigurationWithDefaultSettings) {
  Build({"office"});
  EXPECT_EQ(Describe(MainTrayMenu()),
            Join({{"900", "300 Connect", "400 Disconnect greyed", "500 Show Status greyed", "---", "600 View Log",
                   "700 Edit Config", "---", "221 Proxy Settings", "---"},
                  kTail}));

  SetConnectionMenuState(0, 2);
  EXPECT_EQ(Describe(MainTrayMenu()).at(1), "300 Connect greyed");
  EXPECT_EQ(Describe(MainTrayMenu()).at(2), "400 Disconnect");
  EXPECT_EQ(Describe(MainTrayMenu()).at(3), "500 Show Status");
}

TEST_F(TrayMenus, SeveralConfigurationsGetSubMenus) {
  Build({"a", "b", "c"});
  EXPECT_EQ(Describe(MainTrayMenu()), Join({{"900", "> a", "> b", "> c", "---", "221 Proxy Settings", "---"}, kTail}));
  // The identifier is a base plus the connection's index: connection 2 has 302, 402, 502, 602 and
  // 702. Pasting the digit onto the base works for indexes up to 9.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(Describe(SubMenu(1 + i)), (Lines{"30" + n + " Connect", "40" + n + " Disconnect greyed",
                                               "50" + n + " Show Status greyed", "---", "60" + n + " View Log",
                                               "70" + n + " Edit Config"}))
        << "sub-menu " << i;
  }
}

TEST_F(TrayMenus, ConnectionStatesGreyAndCheckTheirEntries) {
  Build({"a", "b", "c"});
  const Lines untouched = {"300 Connect", "400 Disconnect greyed", "500 Show Status greyed", "---", "600 View Log",
                           "700 Edit Config"};
  // The steps run in order on one menu and build on each other: kind 3 keeps the sub-menu entries
  // as kind 4 left them, yet the check mark on b goes.
  const struct {
    int kind;
    std::string mainEntry;
    Lines subMenu;
  } steps[] = {
      {2, "> b checked", {"301 Connect greyed", "401 Disconnect", "501 Show Status"}},
      {4, "> b checked", {"301 Connect greyed", "401 Disconnect greyed", "501 Show Status"}},
      {3, "> b", {"301 Connect greyed", "401 Disconnect greyed", "501 Show Status"}},  // no entry changes
      {1, "> b", {"301 Connect greyed", "401 Disconnect", "501 Show Status"}},
      {0, "> b", {"301 Connect", "401 Disconnect greyed", "501 Show Status greyed"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE("kind " + std::to_string(step.kind));
    SetConnectionMenuState(1, step.kind);
    const Lines main = Describe(MainTrayMenu());
    EXPECT_EQ(main.at(1), "> a");
    EXPECT_EQ(main.at(2), step.mainEntry);
    EXPECT_EQ(main.at(3), "> c");
    EXPECT_EQ(Describe(SubMenu(2)), Join({step.subMenu, {"---", "601 View Log", "701 Edit Config"}}));
    EXPECT_EQ(Describe(SubMenu(1)), untouched);
  }
}

TEST_F(TrayMenus, AutoConnectIsCheckedFromTheController) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    TheController().FAutoConnect = on;
    Build({"a", "b"});
    EXPECT_EQ(GetMenuState(MainTrayMenu(), 228, MF_BYCOMMAND) & MF_CHECKED, on ? MF_CHECKED : 0u);
    // GetMenuState returns all bits set for a missing entry, so an absent 229 fails the comparison
    // with 0 instead of passing as unchecked.
    EXPECT_EQ(GetMenuState(MainTrayMenu(), 229, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyTrayMenus();
  }
}

TEST_F(TrayMenus, ServiceEntriesFollowTheSettings) {
  const struct {
    const char* name;
    const char* allowService;
    const char* serviceOnly;
    int serviceState;
    Lines main;
    Lines service;
  } cases[] = {
      {"service offered but not installed", "1", "0", kServiceUnavailable,
       Join({{"900", "> a", "> b", "---", "> CorVix Service", "---", "221 Proxy Settings", "---"}, kTail}),
       {"901 Start greyed", "902 Stop greyed", "903 Restart greyed"}},
      {"service running", "1", "0", kServiceRunning,
       Join({{"900", "> a", "> b", "---", "> CorVix Service", "---", "221 Proxy Settings", "---"}, kTail}),
       {"901 Start greyed", "902 Stop", "903 Restart"}},
      {"service only, stopped", "0", "1", kServiceStopped,
       Join({{"900", "> a", "> b", "---", "901 Connect", "902 Disconnect greyed", "903 Reconnect greyed", "---"},
             kTail}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TheSettings().allow_service = c.allowService;
    TheSettings().service_only = c.serviceOnly;
    TheSettings().service_state = c.serviceState;
    Build({"a", "b"});
    EXPECT_EQ(Describe(MainTrayMenu()), c.main);
    // The service sub-menu sits at position 4, after 900, two connections and a separator. An
    // empty list marks the service-only case, where 901 to 903 stand directly in the main menu.
    if (!c.service.empty()) {
      EXPECT_EQ(Describe(SubMenu(4)), c.service);
    }
    // In service-only mode a connection's sub-menu keeps just its log and edit entries; 300, 400
    // and 500 are gone.
    if (FlagIsOn(c.serviceOnly)) {
      EXPECT_EQ(Describe(SubMenu(1)), (Lines{"600 View Log", "700 Edit Config"}));
    }
    DestroyTrayMenus();
  }
}

}  // namespace
}  // namespace corvix
