#include "service_control.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "layer_wiring.h"
#include "rights_refusal.h"
#include "service_rules.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// What each reported step of a service operation does on the main window's thread: the service state,
// the service entries (in the sub-menu, or in the main menu in service-only mode), the tray icon and the
// started balloon.
class ServiceEvents : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    WireLayers();  // the tray icon hears of the service's state through the connection engine's report
    testing::ResetSettings();
    testing::ResetTable();
    Settings& settings = TheSettings();
    settings.hWnd = window_.get();
    const bool serviceOnly = GetParam();
    settings.allow_service = std::string(serviceOnly ? "0" : "1");
    settings.service_only = std::string(serviceOnly ? "1" : "0");
    settings.allow_proxy = std::string("1");
    settings.allow_edit = std::string("1");
    settings.service_state = kServiceStopped;
    TheTable().records[0].config_name = "office";
    TheTable().records[1].config_name = "home";
    TheTable().count = 2;
    BuildTrayMenus();
    AddTrayIcon();
    ShowBalloon("", "");  // other tests of this process may have shown one
  }

  void TearDown() override {
    DestroyTrayMenus();
    testing::ResetTable();
    TheSettings().hWnd = nullptr;
  }

  // "901 902 903" with a "-" for each greyed entry.
  static std::string Entries() {
    std::string entries;
    for (UINT id : {901u, 902u, 903u}) {
      const UINT state = GetMenuState(MainTrayMenu(), id, MF_BYCOMMAND);
      if (state == static_cast<UINT>(-1)) return "missing " + std::to_string(id);
      entries += (state & MF_GRAYED) ? "-" : std::to_string(id);
      if (id != 903) entries += ' ';
    }
    return entries;
  }

  testing::HiddenWindow window_;
};

TEST_P(ServiceEvents, ChangeStateMenusTrayAndBalloon) {
  const std::pair<std::string, std::string> noBalloon = {"", ""};
  const std::pair<std::string, std::string> started = {"CorVix Service started.", " "};
  const struct {
    ServiceEvent event;
    int state;
    const char* entries;
    int tray;
    std::pair<std::string, std::string> balloon;
  } steps[] = {
      {ServiceEvent::StartBegun, kServiceStarting, "- - -", kTrayConnecting, noBalloon},
      {ServiceEvent::StartFailed, kServiceStopped, "901 - -", kTrayDisconnected, noBalloon},
      {ServiceEvent::StartBegun, kServiceStarting, "- - -", kTrayConnecting, noBalloon},
      {ServiceEvent::StartSucceeded, kServiceRunning, "- 902 903", kTrayConnected, started},
      {ServiceEvent::StopFailed, kServiceRunning, "- 902 903", kTrayConnected, started},
      {ServiceEvent::StopSucceeded, kServiceStopped, "901 - -", kTrayDisconnected, started},
  };
  EXPECT_EQ(Entries(), "901 - -");
  for (const auto& step : steps) {
    OnServiceEvent(static_cast<WPARAM>(step.event), 0);
    EXPECT_EQ(TheSettings().service_state, step.state) << static_cast<int>(step.event);
    EXPECT_EQ(Entries(), step.entries) << static_cast<int>(step.event);
    EXPECT_EQ(CurrentTrayState(), step.tray) << static_cast<int>(step.event);
    EXPECT_EQ(CurrentBalloon(), step.balloon) << static_cast<int>(step.event);
  }
  // The service alone lists no connection in the tip.
  EXPECT_EQ(CurrentTrayTip(), "CorVix GUI ");
}

INSTANTIATE_TEST_SUITE_P(SubMenuAndServiceOnly, ServiceEvents, ::testing::Bool());

// The service manager refuses a standard user (Wine's never does, so the failure is handed in): the first
// refusal is said plainly, however many steps are refused at once (a restart's stop and start, a second
// request behind the first); later ones stay silent, whatever step they come from. Other failures keep their
// own message every time.
TEST(ServiceFailures, ARefusalIsToldOnceAndOtherFailuresEveryTime) {
  ASSERT_FALSE(TheRightsNotices().Seen(RightsKind::ServiceControl)) << "an earlier test was refused";
  const std::string rights =
      "Starting or stopping the CorVix Service needs administrator rights, which this account does not have. Ask "
      "your administrator to do it.";
  const std::string notFound = "Failed to open \"CorVIXService\"";
  testing::MessageBoxWatcher watcher;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([] { ShowServiceFailure(ERROR_ACCESS_DENIED, 1702); });
  for (std::thread& thread : threads) thread.join();
  ShowServiceFailure(ERROR_SERVICE_DOES_NOT_EXIST, 1702);
  ShowServiceFailure(ERROR_ACCESS_DENIED, 1707);
  ShowServiceFailure(ERROR_ACCESS_DENIED, 1706, {std::int64_t{5}});
  ShowServiceFailure(ERROR_SERVICE_DOES_NOT_EXIST, 1702);
  EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{rights, notFound, notFound}));
  for (const testing::SeenBox& box : watcher.Boxes()) EXPECT_EQ(box.caption, "Corvix GUI");
}

}  // namespace
}  // namespace corvix
