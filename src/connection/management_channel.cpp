#include "management_channel.h"

#include <ntsecapi.h>

#include <algorithm>
#include <array>
#include <string>

#include "base64.h"
#include "channel_session.h"
#include "channel_sign_on.h"
#include "channel_waits.h"
#include "connection_stop.h"
#include "globals.h"
#include "loopback_socket.h"
#include "management_lines.h"
#include "prompt_dialogs.h"
#include "run_handles.h"
#include "sign_in_browser.h"
#include "status_window.h"
#include "traffic_readings.h"

namespace corvix {

using win::SecretText;

namespace {

constexpr std::size_t kPasswordBytes = 24;
constexpr std::size_t kReceiveChunk = 4096;
using namespace channel_waits;
// What the channel asks for once the daemon said that it waits, in one write: the counters every two
// seconds (often enough for the window's rates, and half the wake-ups of every second at rest), state
// changes as they come, the state reached so far, no hold at the daemon's later restarts (a channel gone by
// then could not release it), and the release.
constexpr std::string_view kSubscriptions = "bytecount 2\r\nstate on\r\nstate\r\nhold off\r\nhold release\r\n";
constexpr std::string_view kLineEnd = "\r\n";

using S = ConnectionState;

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

}  // namespace

void MakeChannelPassword(SecretText& password) {
  std::array<unsigned char, kPasswordBytes> random{};
  if (!RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) return;
  static constexpr char kHex[] = "0123456789abcdef";
  password.Wipe();
  password.Reserve(random.size() * 2);
  for (const unsigned char byte : random) {
    password.Append(kHex[byte >> 4]);
    password.Append(kHex[byte & 15]);
  }
  SecureZeroMemory(random.data(), random.size());
}

namespace {

DWORD DaemonProcessId(int index) {
  const HANDLE process = static_cast<HANDLE>(RecordOf(index).process.load());
  return process ? GetProcessId(process) : 0;
}

// A line of `text` and its line end, built in one buffer so that no copy of a secret is left behind.
bool SendLine(SOCKET socket, std::string_view text) {
  SecretText line;
  line.Reserve(text.size() + kLineEnd.size());
  line.Append(text);
  line.Append(kLineEnd);
  return SendAll(socket, line.view());
}

// Hands what the socket holds now to `take` (false from it stops the reading); false once the connection
// is closed or failed, which a read of nothing or an error tells.
template <typename Take>
bool ReadAvailable(SOCKET socket, Take&& take) {
  std::array<char, kReceiveChunk> buffer{};
  for (;;) {
    const int received = recv(socket, buffer.data(), static_cast<int>(buffer.size()), 0);
    if (received == 0) return false;
    if (received < 0) return WSAGetLastError() == WSAEWOULDBLOCK;
    if (!take(std::string_view(buffer.data(), static_cast<std::size_t>(received)))) return true;
  }
}

}  // namespace

ManagementChannel::ManagementChannel(RunTicket ticket, std::uint16_t port) : ticket_(ticket), port_(port) {
  ConnectionRecord& record = RecordOf(ticket.index);
  record.traffic.Begin();
  record.ip6.Set(std::string());
  // A run started again because its channel could not be opened says so in its window.
  if (record.management_refused.load()) {
    record.traffic.MarkUnavailable();
    ShowTraffic(ticket.index);
  }
  if (port_ == 0) return;
  MakeChannelPassword(password_);
  stop_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  address_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (password_.view().empty() || !stop_ || !address_) port_ = 0;
}

ManagementChannel::~ManagementChannel() {
  if (thread_) {
    SetEvent(stop_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
  }
  RecordOf(ticket_.index).traffic.Close();
  ShowTraffic(ticket_.index);
}

void ManagementChannel::Open() {
  if (port_ == 0 || thread_) return;
  // As much stack as the run's other threads: it may show a dialog.
  constexpr SIZE_T kStack = 256 * 1024;
  thread_.reset(CreateThread(nullptr, kStack, ThreadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  // The daemon would wait for a release that never comes.
  if (!thread_) GiveUp();
}

void ManagementChannel::TakeSignInPage(PageSource source, const std::string& url) {
  bool fresh = false;
  {
    const std::lock_guard lock(pagesLock_);
    fresh = pages_.Take(source, url);
  }
  if (fresh) OpenSignInPage(ticket_.index, url);
}

bool ManagementChannel::WaitForAddress(DWORD ms) const {
  if (!thread_) return false;
  std::array<HANDLE, 3> events{address_.get()};
  DWORD count = 1;
  for (void* handle : {RecordOf(ticket_.index).exit_event.load(), RecordOf(ticket_.index).process.load()}) {
    if (handle) events[count++] = static_cast<HANDLE>(handle);
  }
  return WaitForMultipleObjects(count, events.data(), FALSE, ms) == WAIT_OBJECT_0;
}

DWORD WINAPI ManagementChannel::ThreadMain(void* self) {
  auto* channel = static_cast<ManagementChannel*>(self);
  channel->Run();
  // Closed or dropped: the run goes on, and its window stops showing traffic.
  RecordOf(channel->ticket_.index).traffic.Close();
  ShowTraffic(channel->ticket_.index);
  return 0;
}

bool ManagementChannel::Pause(DWORD ms) const { return WaitForSingleObject(stop_.get(), ms) == WAIT_TIMEOUT; }

bool ManagementChannel::Stopped() const { return !Pause(0); }

void ManagementChannel::Run() {
  const WinsockUse winsock;
  if (winsock.ok()) {
    const std::uint64_t listenDeadline = GetTickCount64() + kListenWaitMs;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (attempt > 0 && !Pause(kRetryPauseMs)) return;
      const Outcome outcome = Attempt(listenDeadline);
      if (outcome != Outcome::Failed) return;
    }
  }
  if (!Stopped()) GiveUp();
}

// Connects once the daemon listens, then opens the channel over that connection.
ManagementChannel::Outcome ManagementChannel::Attempt(std::uint64_t listenDeadline) {
  DWORD pause = kFirstConnectPauseMs;
  for (;;) {
    // A port another program listens on is never connected to where the system names the owner.
    if (OwnerOfLoopbackListener(port_, DaemonProcessId(ticket_.index)) == ListenerOwner::Another) {
      return Outcome::Failed;
    }
    UniqueSocket socket;
    switch (ConnectLoopback(port_, stop_.get(), kConnectWaitMs, socket)) {
      case ConnectResult::Connected:
        return Converse(socket.get());
      case ConnectResult::Stopped:
        return Outcome::Stopped;
      case ConnectResult::Failed:
        break;
    }
    if (GetTickCount64() >= listenDeadline) return Outcome::Failed;
    if (!Pause(pause)) return Outcome::Stopped;
    pause = std::min(pause * 2, kLongestConnectPauseMs);
  }
}

ManagementChannel::Outcome ManagementChannel::Converse(UINT_PTR socket) {
  // The password goes only to the daemon's own end of the connection. A system that names no owners (Wine)
  // tells nothing here; one that names another process, or lists no such connection, ends the attempt.
  const PeerOwner owner = OwnerOfLoopbackPeer(port_, socket, DaemonProcessId(ticket_.index));
  if (owner == PeerOwner::Another || owner == PeerOwner::Missing) return Outcome::Failed;
  const win::UniqueHandle readable(WSACreateEvent());
  if (!readable || WSAEventSelect(socket, readable.get(), FD_READ | FD_CLOSE) != 0) return Outcome::Failed;

  ConnectionRecord& record = RecordOf(ticket_.index);
  ChannelSignOn signOn;
  ChannelSession session(*this, ticket_, [socket](std::string_view text) { return SendAll(socket, text); }, stop_.get(),
                         address_.get());
  ChannelLineSplitter splitter;
  ChannelSignOn::Step step = signOn.Current();
  std::uint64_t stepDeadline = GetTickCount64() + kAnswerWaitMs;
  // Carries out what the sign-on asks for; false when the attempt is over.
  const auto act = [&](ChannelSignOn::Action action) {
    // Each step has its own time to wait.
    if (signOn.Current() != step) {
      step = signOn.Current();
      stepDeadline = GetTickCount64() + kAnswerWaitMs;
    }
    switch (action) {
      case ChannelSignOn::Action::None:
        return true;
      case ChannelSignOn::Action::SendPassword:
        return SendLine(socket, password_.view());
      case ChannelSignOn::Action::Subscribe:
        record.traffic.Open();
        return SendAll(socket, kSubscriptions);
      case ChannelSignOn::Action::GiveUp:
        return false;
    }
    return false;
  };
  const auto take = [&](std::string_view line) {
    if (signOn.Current() == ChannelSignOn::Step::Open) return session.Line(line);
    return act(signOn.TakeLine(line));
  };
  // Before the release a lost channel is a failed attempt: the daemon still waits and takes another.
  const auto ended = [&] { return signOn.Current() == ChannelSignOn::Step::Open ? Outcome::Closed : Outcome::Failed; };

  const HANDLE events[] = {stop_.get(), readable.get()};
  for (;;) {
    DWORD wait = INFINITE;
    if (signOn.Current() != ChannelSignOn::Step::Open) {
      const std::uint64_t now = GetTickCount64();
      wait = now < stepDeadline ? static_cast<DWORD>(stepDeadline - now) : 0;
    }
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, wait);
    if (woken == WAIT_OBJECT_0) return Outcome::Stopped;
    if (woken == WAIT_TIMEOUT) {
      if (!act(signOn.TimeUp())) return ended();
      continue;
    }
    WSANETWORKEVENTS happened = {};
    if (woken != WAIT_OBJECT_0 + 1 || WSAEnumNetworkEvents(socket, readable.get(), &happened) != 0) return ended();
    bool goOn = true;
    const bool open = ReadAvailable(socket, [&](std::string_view bytes) {
      splitter.Add(bytes, [&](std::string_view line) { goOn = goOn && take(line); });
      return goOn;
    });
    if (!goOn) return Stopped() ? Outcome::Stopped : ended();
    if (!open) return ended();
    // The daemon's question has no line end.
    if (!act(signOn.TakePending(splitter.Pending()))) return ended();
  }
}

// The channel could not be opened: the window says so, and a run whose daemon still waits for the release
// is started again without a channel.
void ManagementChannel::GiveUp() {
  ConnectionRecord& record = RecordOf(ticket_.index);
  record.traffic.MarkUnavailable();
  ShowTraffic(ticket_.index);
  if (!MoveRunState(record, ticket_.run, S::Connecting, S::Disconnecting)) return;
  record.management_refused = true;
  record.restart = true;
  SignalRunExit(record, ticket_.run);
}

}  // namespace corvix
