/*
 * Checks the text of the tray tip and of the balloons, without looking at the screen. Each test
 * fills records of the global connection table, triggers an update through SetTrayState,
 * ShowBalloon or ShowConnectedBalloon, and reads the composed text back with CurrentTrayTip or
 * CurrentBalloon. A changed record shows in the tip after the next SetTrayState, so the records
 * are set first. Table and settings are shared by the whole process, which is why the fixture
 * resets them around each test.
 */
#include "tray_icon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "connection_hooks.h"
#include "ole_date.h"
#include "output_monitor.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// The user's abbreviated name of March, as the tip shows it.
std::string March() {
  // The buffer starts zeroed, so a failed lookup gives an empty name.
  char name[80] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME3, name, sizeof name);
  return name;
}

class TrayTip : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    TheSettings().hWnd = window_.get();
  }

  void TearDown() override {
    testing::ResetTable();
    // TearDown runs before window_ is destroyed, so the settings do not keep the handle of a dead
    // window.
    TheSettings().hWnd = nullptr;
  }

  // Fills the first free record. The fixed start time, 5 March 2026 14:07, is what the tips show
  // as "05 14:07" after the month.
  static void Add(const std::string& name, ConnectionState state, const std::string& ip = {}) {
    ConnectionRecord& record = TheTable().records[TheTable().count.load()];
    record.config_name = name;
    record.state = state;
    record.ip.Set(ip);
    record.connected_since = OleDateFromCalendar({2026, 3, 5, 14, 7, 0});
    // Raised last, so the record is complete before the count includes it.
    ++TheTable().count;
  }

  testing::HiddenWindow window_;
};

TEST_F(TrayTip, ListsConnectionsWithTimeAndAddressOfTheSingleConnectedOne) {
  Add("office", ConnectionState::Connected, "10.8.0.6");
  Add("home", ConnectionState::Connecting);
  SetTrayState(kTrayConnected);
  EXPECT_EQ(CurrentTrayTip(), "CorVix GUI \nConnected to: office\nConnecting to: home\nConnected since: " + March() +
                                  " 05 14:07\nAssigned IP: 10.8.0.6");

  // A disconnected record drops out of the tip, and an empty address removes the whole "Assigned
  // IP" line.
  TheTable().records[1].state = ConnectionState::Disconnected;
  TheTable().records[0].ip.Set({});
  SetTrayState(7);  // not a tray state: the tip changes all the same
  EXPECT_EQ(CurrentTrayTip(), "CorVix GUI \nConnected to: office\nConnected since: " + March() + " 05 14:07");
}

// The shell's tip field has 128 characters including the terminator. Here the heading takes 27 and
// each name with its separator 14, so seven names fill 98 more and the cut falls after two letters
// of the eighth: 27 + 98 + 2 = 127.
TEST_F(TrayTip, IsCutAt127Characters) {
  std::string full = "CorVix GUI \nConnecting to: ";
  for (char letter = 'a'; letter <= 'l'; ++letter) {
    const std::string name(12, letter);
    Add(name, ConnectionState::Connecting);
    full += (letter == 'a' ? "" : ", ") + name;
  }
  ASSERT_GT(full.size(), 127u);
  SetTrayState(kTrayConnecting);
  EXPECT_EQ(CurrentTrayTip(), full.substr(0, 127));
}

// Monitor threads and the main thread change the icon and show balloons at the same time; every tip
// given to the shell must be one whole composed text, never mixed with another or with a balloon.
TEST_F(TrayTip, ConcurrentCallsKeepTheRecordWhole) {
  Add("office", ConnectionState::Connected, "10.8.0.6");
  Add("a-configuration-with-a-much-longer-name", ConnectionState::Connecting);
  const std::string since = "\nConnected since: " + March() + " 05 14:07\nAssigned IP: 10.8.0.6";
  // The two tips that can occur: record 0 connected, or both connecting, which has no time or
  // address line. With a three-letter month the first is cut right after "Assigned ".
  const std::set<std::string> possible = {
      ("CorVix GUI \nConnected to: office\nConnecting to: a-configuration-with-a-much-longer-name" + since)
          .substr(0, 127),
      "CorVix GUI \nConnecting to: office, a-configuration-with-a-much-longer-name",
  };
  SetTrayState(kTrayConnected);
  std::atomic<int> bad{0};
  std::mutex badMutex;
  std::string firstBad;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 250; ++i) {
        // Only thread 0 flips the state; the other threads just compose from whatever they find.
        if (t == 0) {
          TheTable().records[0].state = i % 2 ? ConnectionState::Connecting : ConnectionState::Connected;
        }
        if ((t + i) % 3 == 0) {
          // Both texts are longer than the shell's title and text fields, and their repeated
          // letters would stand out in a mixed tip.
          ShowBalloon(std::string(70, 'T'), std::string(300, 'B'));
        } else {
          SetTrayState(i % 3);
        }
        // bad goes up only for an unknown tip, and only the thread that finds the first one stores
        // its text. That text is read after the joins.
        if (const std::string tip = CurrentTrayTip(); !possible.count(tip) && bad++ == 0) {
          std::lock_guard lock(badMutex);
          firstBad = tip;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bad.load(), 0) << "first: " << firstBad;
  EXPECT_TRUE(possible.count(CurrentTrayTip())) << CurrentTrayTip();
}

// What the management channel reports shows up in the tip, for each connected configuration.
TEST_F(TrayTip, ShowsTheTrafficOfConnectedRuns) {
  Add("office", ConnectionState::Connected, "10.8.0.6");
  TheTable().records[0].traffic.Begin();
  // 3 << 20 bytes are 3.00 MB in, and 1536 / 1024 gives 1.50 KB out.
  TheTable().records[0].traffic.Sample({3u << 20, 1536}, 0);
  SetTrayState(kTrayConnected);
  EXPECT_EQ(CurrentTrayTip(), "CorVix GUI \nConnected to: office\nConnected since: " + March() +
                                  " 05 14:07\nAssigned IP: 10.8.0.6\noffice: 3.00 MB in, 1.50 KB out");
  TheTable().records[0].ip6.Set("fd00::1000");
  SetTrayState(kTrayConnected);
  // Looks only for the address line: with a three-letter month the full text would have 128
  // characters, one more than fits.
  EXPECT_NE(CurrentTrayTip().find("Assigned IP: 10.8.0.6, fd00::1000"), std::string::npos) << CurrentTrayTip();
  TheTable().records[0].ip6.Set({});
  TheTable().records[0].traffic.Begin();
}

// The balloon names the addresses the run has, from the daemon's lines or its channel; with none it says
// only who is connected, never a blank address.
TEST_F(TrayTip, ConnectedBalloonNamesTheAddressesThereAre) {
  // The hooks are global: the originals are kept and put back at the end, and only showBalloon is
  // replaced, so that ShowConnectedBalloon reaches the real ShowBalloon.
  const ConnectionHooks unwired = TheConnectionHooks();
  ConnectionHooks hooks = unwired;
  hooks.showBalloon = ShowBalloon;
  SetConnectionHooks(hooks);
  Add("office", ConnectionState::Connected);
  const struct {
    std::string ip, ip6;
    std::pair<std::string, std::string> balloon;
  } cases[] = {
      {"10.8.0.6", "", {"office is now connected.", "Assigned IP: 10.8.0.6"}},
      {"", "fd00::1000", {"office is now connected.", "Assigned IP: fd00::1000"}},
      {"10.8.0.6", "fd00::1000", {"office is now connected.", "Assigned IP: 10.8.0.6, fd00::1000"}},
      {"", "", {"", "office is now connected."}},
  };
  // With an address the sentence is the first half of the pair and the addresses the second;
  // without one the first half is empty and the sentence moves to the second.
  for (const auto& c : cases) {
    TheTable().records[0].ip.Set(c.ip);
    TheTable().records[0].ip6.Set(c.ip6);
    ShowConnectedBalloon(0);
    EXPECT_EQ(CurrentBalloon(), c.balloon) << c.ip << " " << c.ip6;
  }
  TheTable().records[0].ip6.Set({});
  SetConnectionHooks(unwired);
}

}  // namespace
}  // namespace corvix
