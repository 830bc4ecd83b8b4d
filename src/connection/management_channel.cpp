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

struct ManagementChannel::Connection {
  Connection(ManagementChannel& channel, RunTicket ticket, UniqueSocket connected, HANDLE dialogStop, HANDLE address)
      : socket(std::move(connected)),
        session(
            channel, ticket, [this](std::string_view text) { return SendAll(socket.get(), text); }, dialogStop,
            address) {}

  UniqueSocket socket;
  ChannelSignOn signOn;
  ChannelSignOn::Step step = ChannelSignOn::Step::AwaitQuestion;
  ChannelLineSplitter splitter;
  ChannelSession session;
};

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
  address_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (password_.view().empty() || !address_) port_ = 0;
}

ManagementChannel::~ManagementChannel() {
  connection_.reset();
  RecordOf(ticket_.index).traffic.Close();
  ShowTraffic(ticket_.index);
}

void ManagementChannel::Open() {
  if (port_ == 0 || phase_ != Phase::Idle) return;
  winsock_ = std::make_unique<WinsockUse>();
  // The daemon would wait for a release that never comes.
  if (!winsock_->ok()) return GiveUp();
  // A daemon that does not listen by then never will: the attempts share this wait.
  listenDeadline_ = GetTickCount64() + kListenWaitMs;
  BeginAttempt();
}

void ManagementChannel::TakeSignInPage(PageSource source, const std::string& url) {
  if (pages_.Take(source, url)) OpenSignInPage(ticket_.index, url);
}

bool ManagementChannel::WaitForAddress(DWORD ms) {
  if (phase_ == Phase::Idle || phase_ == Phase::Over) return false;
  const ConnectionRecord& record = RecordOf(ticket_.index);
  const ULONGLONG until = GetTickCount64() + ms;
  for (;;) {
    if (WaitForSingleObject(address_.get(), 0) == WAIT_OBJECT_0) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= until || phase_ == Phase::Over) return false;
    std::array<HANDLE, 3> events{};
    DWORD count = 0;
    for (void* handle : {record.exit_event.load(), record.process.load()}) {
      if (handle) events[count++] = static_cast<HANDLE>(handle);
    }
    const DWORD stops = count;
    if (event_) events[count++] = event_.get();
    const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(until - now, WaitMs()));
    const DWORD woken = WaitForMultipleObjects(count, events.data(), FALSE, wait);
    if (woken < WAIT_OBJECT_0 + stops) return false;
    Serve();
  }
}

DWORD ManagementChannel::WaitMs() const {
  if (phase_ == Phase::Idle || phase_ == Phase::Open || phase_ == Phase::Over) return INFINITE;
  const ULONGLONG now = GetTickCount64();
  return now < deadline_ ? static_cast<DWORD>(std::min<ULONGLONG>(deadline_ - now, INFINITE - 1)) : 0;
}

void ManagementChannel::Serve() {
  const bool signalled = event_ && WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0;
  const bool late = GetTickCount64() >= deadline_;
  switch (phase_) {
    case Phase::Idle:
    case Phase::Over:
      return;
    case Phase::Pausing:
      if (!late) return;
      if (retry_) return BeginAttempt();
      return TryConnect();
    case Phase::Connecting:
      if (signalled) return Connected();
      if (late) ConnectFailed();
      return;
    case Phase::SigningOn:
    case Phase::Open:
      if (signalled && !ReadNotices()) {
        // Before the release a lost channel is a failed attempt: the daemon still waits and takes another.
        if (phase_ == Phase::Open) return Close();
        return AttemptFailed();
      }
      if (phase_ == Phase::SigningOn && GetTickCount64() >= deadline_ && !Act(connection_->signOn.TimeUp())) {
        return AttemptFailed();
      }
      return;
  }
}

// An attempt connects once the daemon listens, pausing between tries, and then signs on.
void ManagementChannel::BeginAttempt() {
  pause_ = kFirstConnectPauseMs;
  TryConnect();
}

void ManagementChannel::TryConnect() {
  connection_.reset();
  event_.reset();
  // A port another program listens on is never connected to where the system names the owner.
  if (OwnerOfLoopbackListener(port_, DaemonProcessId(ticket_.index)) == ListenerOwner::Another) {
    return AttemptFailed();
  }
  if (!BeginLoopbackConnect(port_, attemptSocket_, event_)) return ConnectFailed();
  phase_ = Phase::Connecting;
  deadline_ = GetTickCount64() + kConnectWaitMs;
}

void ManagementChannel::ConnectFailed() {
  attemptSocket_.reset();
  event_.reset();
  const ULONGLONG now = GetTickCount64();
  if (now >= listenDeadline_) return AttemptFailed();
  PauseUntil(now + pause_, false);
  pause_ = std::min(pause_ * 2, kLongestConnectPauseMs);
}

void ManagementChannel::AttemptFailed() {
  connection_.reset();
  attemptSocket_.reset();
  event_.reset();
  if (++attempt_ >= kAttempts) return GiveUp();
  PauseUntil(GetTickCount64() + kRetryPauseMs, true);
}

void ManagementChannel::PauseUntil(ULONGLONG deadline, bool retry) {
  phase_ = Phase::Pausing;
  deadline_ = deadline;
  retry_ = retry;
}

void ManagementChannel::Connected() {
  UniqueSocket socket;
  if (FinishLoopbackConnect(attemptSocket_, event_.get(), socket) != ConnectResult::Connected) {
    return ConnectFailed();
  }
  event_.reset();
  // The password goes only to the daemon's own end of the connection. A system that names no owners (Wine)
  // tells nothing here; one that names another process, or lists no such connection, ends the attempt.
  const PeerOwner owner = OwnerOfLoopbackPeer(port_, socket.get(), DaemonProcessId(ticket_.index));
  if (owner == PeerOwner::Another || owner == PeerOwner::Missing) return AttemptFailed();
  event_.reset(WSACreateEvent());
  if (!event_ || WSAEventSelect(socket.get(), event_.get(), FD_READ | FD_CLOSE) != 0) return AttemptFailed();
  // A question's dialog closes once the daemon has ended (a stop ends it through its exit event).
  const HANDLE daemon = static_cast<HANDLE>(RecordOf(ticket_.index).process.load());
  connection_ = std::make_unique<Connection>(*this, ticket_, std::move(socket), daemon, address_.get());
  phase_ = Phase::SigningOn;
  deadline_ = GetTickCount64() + kAnswerWaitMs;
}

bool ManagementChannel::Act(ChannelSignOn::Action action) {
  Connection& connection = *connection_;
  // Each step has its own time to wait.
  if (connection.signOn.Current() != connection.step) {
    connection.step = connection.signOn.Current();
    deadline_ = GetTickCount64() + kAnswerWaitMs;
  }
  switch (action) {
    case ChannelSignOn::Action::None:
      return true;
    case ChannelSignOn::Action::SendPassword:
      return SendLine(connection.socket.get(), password_.view());
    case ChannelSignOn::Action::Subscribe:
      phase_ = Phase::Open;
      RecordOf(ticket_.index).traffic.Open();
      return SendAll(connection.socket.get(), kSubscriptions);
    case ChannelSignOn::Action::GiveUp:
      return false;
  }
  return false;
}

bool ManagementChannel::ReadNotices() {
  Connection& connection = *connection_;
  WSANETWORKEVENTS happened = {};
  if (WSAEnumNetworkEvents(connection.socket.get(), event_.get(), &happened) != 0) return false;
  const auto take = [&](std::string_view line) {
    if (connection.signOn.Current() == ChannelSignOn::Step::Open) return connection.session.Line(line);
    return Act(connection.signOn.TakeLine(line));
  };
  bool goOn = true;
  const bool open = ReadAvailable(connection.socket.get(), [&](std::string_view bytes) {
    connection.splitter.Add(bytes, [&](std::string_view line) { goOn = goOn && take(line); });
    return goOn;
  });
  if (!goOn || !open) return false;
  // The daemon's question has no line end.
  return connection.signOn.Current() == ChannelSignOn::Step::Open ||
         Act(connection.signOn.TakePending(connection.splitter.Pending()));
}

// Closed or dropped: the run goes on, and its window stops showing traffic.
void ManagementChannel::Close() {
  connection_.reset();
  event_.reset();
  phase_ = Phase::Over;
  RecordOf(ticket_.index).traffic.Close();
  ShowTraffic(ticket_.index);
}

// The channel could not be opened: the window says so, and a run whose daemon still waits for the release
// is started again without a channel.
void ManagementChannel::GiveUp() {
  phase_ = Phase::Over;
  ConnectionRecord& record = RecordOf(ticket_.index);
  record.traffic.MarkUnavailable();
  ShowTraffic(ticket_.index);
  if (!MoveRunState(record, ticket_.run, S::Connecting, S::Disconnecting)) return;
  record.management_refused = true;
  record.restart = true;
  SignalRunExit(record, ticket_.run);
}

}  // namespace corvix
