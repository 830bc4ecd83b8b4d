// The run's management channel against a stand-in for the daemon's end, played by the test's own thread on
// a loopback socket: what goes out and when, the hold, the addresses when the daemon begins again, and the
// bounded give-up that starts the run again without a channel. The channel has no thread: the test's waits
// serve it, as the run's thread does while it waits for the daemon's output.
#include "management_channel.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "globals.h"
#include "run_handles.h"
#include "run_lifecycle.h"
#include "win_test_support.h"

namespace corvix {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

constexpr std::string_view kWelcome =
    "SUCCESS: password is correct\r\n>INFO:OpenVPN Management Interface Version 5 -- type 'help' for more "
    "info\r\n";

// The daemon's end: a listener on 127.0.0.1 and the connection it accepted, driven step by step.
class DaemonEnd {
 public:
  DaemonEnd() : listener_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(listener_, SOMAXCONN);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~DaemonEnd() {
    Drop();
    closesocket(listener_);
  }
  DaemonEnd(const DaemonEnd&) = delete;
  DaemonEnd& operator=(const DaemonEnd&) = delete;

  std::uint16_t Port() const { return port_; }

  // Called again and again while the daemon's end waits: the run's thread serving the channel.
  void WhileWaiting(std::function<void()> serve) { serve_ = std::move(serve); }

  // A connection is waiting to be accepted, within `wait`.
  bool Pending(std::chrono::milliseconds wait = 10s) const { return Ready(listener_, wait); }

  // Takes the next connection as the daemon does; false when none came within `wait`.
  bool Accept(std::chrono::milliseconds wait = 10s) {
    if (!Pending(wait)) return false;
    Drop();
    client_ = accept(listener_, nullptr, nullptr);
    received_.clear();
    return client_ != INVALID_SOCKET;
  }

  void Drop() {
    if (client_ != INVALID_SOCKET) closesocket(client_);
    client_ = INVALID_SOCKET;
  }

  void Send(std::string_view text) const { send(client_, text.data(), static_cast<int>(text.size()), 0); }

  // Reads until what the connection received holds `text`, within `wait`.
  bool WaitFor(std::string_view text, std::chrono::milliseconds wait = 10s) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (received_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Ready(client_, left)) return false;
      char buffer[1024];
      const int got = recv(client_, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      received_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // True when anything arrives within `wait`.
  bool Hears(std::chrono::milliseconds wait) {
    if (!Ready(client_, wait)) return false;
    char buffer[1024];
    const int got = recv(client_, buffer, sizeof buffer, 0);
    if (got > 0) received_.append(buffer, static_cast<std::size_t>(got));
    return got > 0;
  }

  // True when the peer closed the connection without sending anything more, within `wait`.
  bool ClosedSilently(std::chrono::milliseconds wait = 10s) const {
    if (!Ready(client_, wait)) return false;
    char byte = 0;
    return recv(client_, &byte, 1, 0) <= 0;
  }

  const std::string& Received() const { return received_; }

 private:
  bool Ready(SOCKET socket, std::chrono::milliseconds wait) const {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (serve_) serve_();
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket, &readable);
      timeval limit = {0, 5000};
      if (select(0, &readable, nullptr, nullptr, &limit) == 1) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
    }
  }

  SOCKET listener_;
  SOCKET client_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::string received_;
  std::function<void()> serve_;
};

// One turn of the run's thread for the channel: a short wait on what it waits for, then its serving.
void ServeOnce(ManagementChannel& channel) {
  const DWORD wait = std::min<DWORD>(channel.WaitMs(), 5);
  if (const HANDLE event = channel.Event()) {
    WaitForSingleObject(event, wait);
  } else {
    Sleep(wait);
  }
  channel.Serve();
}

// The channel, and the daemon's end serving it while it waits.
void Serve(DaemonEnd& daemon, ManagementChannel& channel) {
  daemon.WhileWaiting([&channel] { ServeOnce(channel); });
}

class ManagementChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    testing::ResetSettings();
    testing::ResetTable();
    TheTable().count = 1;
    ConnectionRecord& record = Record();
    record.restart = false;
    record.management_refused = false;
    record.ip6.Set({});
    const Claim claim = ClaimFreshRun(TheTable(), 0);
    ASSERT_EQ(claim.result, ClaimResult::Claimed);
    run_ = claim.run;
    // The run's daemon is this process: the system's table then names it as the owner of the daemon's end.
    win::UniqueHandle process(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
    win::UniqueHandle exitEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(process && exitEvent);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), exitEvent.get(), GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    exitEvent_.reset(copy);
    PublishRunHandles(record, {std::move(exitEvent), std::move(process), {}, {}});
    ASSERT_EQ(BeginMonitoring(record, run_), MonitorStart::Connecting);
  }

  void TearDown() override {
    ConnectionRecord& record = Record();
    CloseRunHandles(record, false);
    record.state = ConnectionState::Disconnecting;
    record.restart = false;
    EndRun(record, run_, 0, false);
    record.management_refused = false;
    record.traffic.Begin();
    testing::ResetTable();
    WSACleanup();
  }

  static ConnectionRecord& Record() { return TheTable().records[0]; }
  RunTicket Ticket() const { return {0, run_}; }
  bool ExitSignalled() const { return WaitForSingleObject(exitEvent_.get(), 0) == WAIT_OBJECT_0; }

  // Plays the daemon up to its release: asks, takes the password, welcomes, says that it waits.
  void SignOn(DaemonEnd& daemon, ManagementChannel& channel) {
    ASSERT_TRUE(daemon.Accept());
    daemon.Send("ENTER PASSWORD:");
    ASSERT_TRUE(daemon.WaitFor(std::string(channel.Password()) + "\r\n"));
    daemon.Send(kWelcome);
    daemon.Send(">HOLD:Waiting for hold release:0\r\n");
    ASSERT_TRUE(daemon.WaitFor("hold release\r\n"));
  }

  RunId run_ = 0;
  win::UniqueHandle exitEvent_;
};

// Nothing goes out before the daemon asks; the password goes once it has; nothing more until the daemon
// says that it waits (a command it reads earlier makes it drop the output it has not sent, that line among
// it); then the subscriptions and the release go in one write, and every later hold is released too.
// However often the channel is told to open, it makes one connection.
TEST_F(ManagementChannelTest, ThePasswordWaitsForTheQuestionAndTheReleaseForTheDaemonsHold) {
  DaemonEnd daemon;
  ManagementChannel channel(Ticket(), daemon.Port());
  Serve(daemon, channel);
  ASSERT_TRUE(channel.Enabled());
  EXPECT_EQ(channel.Password().size(), 48u);
  channel.Open();
  channel.Open();
  ASSERT_TRUE(daemon.Accept());
  EXPECT_FALSE(daemon.Hears(300ms)) << daemon.Received();
  daemon.Send("ENTER PASSWORD:");
  const std::string password = std::string(channel.Password()) + "\r\n";
  ASSERT_TRUE(daemon.WaitFor(password));
  EXPECT_FALSE(Record().traffic.Read().open) << "the channel is open only once the password was taken";
  daemon.Send(kWelcome);
  EXPECT_FALSE(daemon.Hears(300ms)) << daemon.Received();
  daemon.Send(">HOLD:Waiting for hold release:0\r\n");
  ASSERT_TRUE(daemon.WaitFor("hold release\r\n"));
  EXPECT_EQ(daemon.Received(), password + "bytecount 2\r\nstate on\r\nstate\r\nhold off\r\nhold release\r\n");
  EXPECT_TRUE(Record().traffic.Read().open);
  daemon.Send("SUCCESS: hold release succeeded\r\n>HOLD:Waiting for hold release:10\r\n");
  ASSERT_TRUE(daemon.WaitFor("hold release\r\nhold release\r\n"));
  EXPECT_FALSE(daemon.Pending(300ms)) << "a second connection";
  EXPECT_FALSE(ExitSignalled());
  EXPECT_EQ(Record().state.load(), ConnectionState::Connecting);
}

// A daemon that took the password but never says that it waits is released all the same, once the wait for
// its word is over: the channel never keeps it waiting.
TEST_F(ManagementChannelTest, ADaemonThatNeverSaysItWaitsIsReleasedAllTheSame) {
  DaemonEnd daemon;
  ManagementChannel channel(Ticket(), daemon.Port());
  Serve(daemon, channel);
  channel.Open();
  ASSERT_TRUE(daemon.Accept());
  daemon.Send("ENTER PASSWORD:");
  ASSERT_TRUE(daemon.WaitFor("\r\n"));
  daemon.Send(kWelcome);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(daemon.WaitFor("hold off\r\nhold release\r\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(Record().traffic.Read().open);
  EXPECT_FALSE(ExitSignalled());
}

// The daemon begins again inside the run (RECONNECTING): the first tunnel's addresses are gone, and the next
// tunnel's are the ones shown.
TEST_F(ManagementChannelTest, TheAddressesAreClearedWhenTheDaemonBeginsAgain) {
  DaemonEnd daemon;
  ManagementChannel channel(Ticket(), daemon.Port());
  Serve(daemon, channel);
  channel.Open();
  ASSERT_NO_FATAL_FAILURE(SignOn(daemon, channel));
  daemon.Send(">STATE:1765880000,ASSIGN_IP,,10.8.0.6,,,,,fd00::6\r\n");
  ASSERT_TRUE(WaitUntil([&] { return ServeOnce(channel), TunnelAddressText(Record()) == "10.8.0.6, fd00::6"; }))
      << TunnelAddressText(Record());
  EXPECT_TRUE(channel.WaitForAddress(0));
  daemon.Send(">STATE:1765880060,RECONNECTING,ping-restart,,,,,\r\n");
  ASSERT_TRUE(WaitUntil([&] { return ServeOnce(channel), TunnelAddressText(Record()).empty(); }))
      << TunnelAddressText(Record());
  EXPECT_FALSE(channel.WaitForAddress(0));
  daemon.Send(">STATE:1765880070,ASSIGN_IP,,10.8.0.10,,,,,fd00::a\r\n");
  EXPECT_TRUE(WaitUntil([&] { return ServeOnce(channel), TunnelAddressText(Record()) == "10.8.0.10, fd00::a"; }))
      << TunnelAddressText(Record());
}

// A peer that never asks for the password (another program holds the daemon's one client place) or refuses
// it (not the run's daemon) gets nothing more: after three bounded attempts the window says that the channel
// is missing, and the run, whose daemon still waits for the release, is started again without a channel.
TEST_F(ManagementChannelTest, AChannelThatCannotBeOpenedIsGivenUpInBoundedTime) {
  enum class Peer { Silent, Refuses };
  const struct {
    const char* name;
    Peer peer;
  } cases[] = {{"never asks", Peer::Silent}, {"refuses the password", Peer::Refuses}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEvent(exitEvent_.get());
    Record().state = ConnectionState::Connecting;
    Record().restart = false;
    Record().management_refused = false;
    DaemonEnd daemon;
    ManagementChannel channel(Ticket(), daemon.Port());
    Serve(daemon, channel);
    const auto start = std::chrono::steady_clock::now();
    channel.Open();
    int connections = 0;
    for (; connections < 3; ++connections) {
      ASSERT_TRUE(daemon.Accept(15s)) << "attempt " << connections + 1;
      if (c.peer == Peer::Refuses) {
        daemon.Send("ENTER PASSWORD:");
        ASSERT_TRUE(daemon.WaitFor("\r\n"));
        daemon.Send("ERROR: bad password\r\n");
      }
      // The attempt ends with the channel's own close, and nothing more was sent.
      EXPECT_TRUE(daemon.ClosedSilently(15s)) << daemon.Received();
      const std::size_t sent = daemon.Received().size();
      EXPECT_EQ(sent, c.peer == Peer::Refuses ? std::string(channel.Password()).size() + 2 : 0u);
    }
    ASSERT_TRUE(WaitUntil([&] { return ServeOnce(channel), ExitSignalled(); }, 15s))
        << "the held daemon was not told to exit";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 15s);
    EXPECT_FALSE(daemon.Pending(600ms)) << "a fourth attempt";
    EXPECT_EQ(Record().state.load(), ConnectionState::Disconnecting);
    EXPECT_TRUE(Record().restart.load());
    EXPECT_TRUE(Record().management_refused.load());
    EXPECT_TRUE(Record().traffic.Read().unavailable);
    EXPECT_FALSE(Record().traffic.Read().open);
  }
}

// Whatever comes while the channel is being opened wins over it: a stop of the run ends the channel at once
// and without a word, and a Disconnect that came first is not turned into a restart by the channel's give-up.
TEST_F(ManagementChannelTest, AStopOrDisconnectWhileTheChannelOpensWins) {
  {
    DaemonEnd daemon;
    std::optional<ManagementChannel> channel(std::in_place, Ticket(), daemon.Port());
    Serve(daemon, *channel);
    channel->Open();
    ASSERT_TRUE(daemon.Pending());
    const auto start = std::chrono::steady_clock::now();
    daemon.WhileWaiting(nullptr);
    channel.reset();  // the daemon's output has ended: the run is over
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(ExitSignalled());
    EXPECT_FALSE(Record().traffic.Read().unavailable);
    EXPECT_EQ(Record().state.load(), ConnectionState::Connecting);
  }
  {
    DaemonEnd daemon;
    ManagementChannel channel(Ticket(), daemon.Port());
    Serve(daemon, channel);
    channel.Open();
    ASSERT_TRUE(daemon.Pending());
    // The user's Disconnect: the record is Disconnecting before the channel gives up.
    RequestStop(Record(), ConnectionState::Disconnecting);
    ASSERT_TRUE(WaitUntil([&] { return ServeOnce(channel), Record().traffic.Read().unavailable; }, 20s));
    EXPECT_FALSE(Record().restart.load());
    EXPECT_FALSE(Record().management_refused.load());
    EXPECT_FALSE(ExitSignalled()) << "the Disconnect ends the daemon itself";
  }
}

}  // namespace
}  // namespace corvix
