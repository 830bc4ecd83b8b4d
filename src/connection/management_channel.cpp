#include "management_channel.h"

#include <ntsecapi.h>

#include <array>
#include <string>

#include "connection_stop.h"
#include "globals.h"
#include "loopback_socket.h"
#include "management_lines.h"
#include "prompt_dialogs.h"
#include "status_window.h"
#include "traffic_readings.h"

namespace corvix {

using win::SecretText;

namespace {

constexpr std::size_t kPasswordBytes = 24;
constexpr std::size_t kReceiveChunk = 4096;
// What the channel asks for once the daemon took its password: the counters every two seconds (often
// enough for the window's rates, and half the wake-ups of every second at rest), state changes as they
// come, and the state reached so far.
constexpr std::string_view kSubscriptions = "bytecount 2\r\nstate on\r\nstate\r\n";

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

// A fresh password for each run, from the system's random source; never written anywhere but the daemon's
// input.
void MakePassword(SecretText& password) {
  std::array<unsigned char, kPasswordBytes> random{};
  if (!RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) return;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(random.size() * 2);
  for (const unsigned char byte : random) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 15]);
  }
  SecureZeroMemory(random.data(), random.size());
  password.Take(std::move(text));
}

DWORD DaemonProcessId(int index) {
  const HANDLE process = static_cast<HANDLE>(RecordOf(index).process.load());
  return process ? GetProcessId(process) : 0;
}

// One connected channel: its socket, and what it does with each line.
class Session {
 public:
  Session(RunTicket ticket, SOCKET socket, HANDLE stop, HANDLE address)
      : ticket_(ticket), socket_(socket), stop_(stop), address_(address) {}

  bool Line(std::string_view line);

 private:
  void TakeState(const TunnelState& state);
  bool AnswerChallenge(const TextChallenge& challenge);

  RunTicket ticket_;
  SOCKET socket_;
  HANDLE stop_;
  HANDLE address_;
  bool accepted_ = false;
};

// False when the channel is to end.
bool Session::Line(std::string_view line) {
  ConnectionRecord& record = RecordOf(ticket_.index);
  if (!accepted_) {
    // The daemon's question for the password has no line end: its reply follows on the same line.
    constexpr std::string_view kPasswordQuestion = "ENTER PASSWORD:";
    if (line.substr(0, kPasswordQuestion.size()) == kPasswordQuestion) line.remove_prefix(kPasswordQuestion.size());
    if (IsPasswordRefused(line)) return false;
    if (!IsPasswordAccepted(line)) return true;
    accepted_ = true;
    record.traffic.Open();
    return SendAll(socket_, kSubscriptions);
  }
  if (const std::optional<ByteCount> count = ParseByteCount(line)) {
    TakeTrafficReading(ticket_.index, *count);
    return true;
  }
  if (const std::optional<TunnelState> state = ParseStateLine(line)) {
    TakeState(*state);
    return true;
  }
  if (const std::optional<TextChallenge> challenge = ParseTextChallenge(line)) return AnswerChallenge(*challenge);
  return true;
}

void Session::TakeState(const TunnelState& state) {
  if (state.name != "ASSIGN_IP" && state.name != "CONNECTED") return;
  ConnectionRecord& record = RecordOf(ticket_.index);
  // The daemon's printed address line, where there is one, stays the address shown.
  if (!state.ipv4.empty()) record.ip.SetIfEmpty(state.ipv4.substr(0, 15));
  if (!state.ipv6.empty()) record.ip6.Set(state.ipv6);
  if (!state.ipv4.empty() || !state.ipv6.empty()) SetEvent(address_);
}

// The server holds the sign-in pending and asks a question: the answer goes back over the channel, in
// base64 as the daemon takes it. Cancel ends the run.
bool Session::AnswerChallenge(const TextChallenge& challenge) {
  AnswerRules rules;
  rules.utf8 = TheTable().older_daemon.load() == 0;
  rules.limit = TheTable().answer_limit;
  SecretText answer;
  const PromptOutcome outcome = AskQuestion(stop_, rules, Question{challenge.text, challenge.echo, false}, answer);
  if (outcome == PromptOutcome::Cancelled) {
    StopConnection(ticket_.index);
    RecordOf(ticket_.index).restart = false;
    return false;
  }
  if (outcome != PromptOutcome::Answered) return false;
  SecretText command;
  std::string text = "cr-response " + Base64(answer.view()) + "\r\n";
  command.Take(std::move(text));
  return SendAll(socket_, command.view());
}

}  // namespace

ManagementChannel::ManagementChannel(RunTicket ticket, std::uint16_t port) : ticket_(ticket), port_(port) {
  RecordOf(ticket.index).traffic.Begin();
  RecordOf(ticket.index).ip6.Set(std::string());
  if (port_ == 0) return;
  MakePassword(password_);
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

// The channel's thread starts only once the daemon listens: a run whose daemon never does costs no thread.
void ManagementChannel::NoteLine(std::string_view line) {
  if (port_ == 0 || thread_ || !IsManagementListening(line, port_)) return;
  // As much stack as the run's other threads: it may show a dialog.
  constexpr SIZE_T kStack = 256 * 1024;
  thread_.reset(CreateThread(nullptr, kStack, ThreadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
}

bool ManagementChannel::WaitForAddress(DWORD ms) const {
  if (!thread_) return false;
  return WaitForSingleObject(address_.get(), ms) == WAIT_OBJECT_0;
}

DWORD WINAPI ManagementChannel::ThreadMain(void* self) {
  auto* channel = static_cast<ManagementChannel*>(self);
  channel->Run();
  // Closed or dropped: the run goes on, and its window stops showing traffic.
  RecordOf(channel->ticket_.index).traffic.Close();
  ShowTraffic(channel->ticket_.index);
  return 0;
}

void ManagementChannel::Run() {
  const WinsockUse winsock;
  if (!winsock.ok()) return;
  // Another program that also listens on the port could read the password: the channel then stays shut.
  if (OwnerOfLoopbackListener(port_, DaemonProcessId(ticket_.index)) == ListenerOwner::Another) return;
  UniqueSocket socket = ConnectLoopback(port_);
  if (!socket) return;
  win::UniqueHandle readable(WSACreateEvent());
  if (!readable || WSAEventSelect(socket.get(), readable.get(), FD_READ | FD_CLOSE) != 0) return;
  {
    SecretText line;
    std::string text(password_.view());
    text += "\r\n";
    line.Take(std::move(text));
    if (!SendAll(socket.get(), line.view())) return;
  }
  Session session(ticket_, socket.get(), stop_.get(), address_.get());
  ChannelLineSplitter splitter;
  std::array<char, kReceiveChunk> buffer{};
  const HANDLE events[] = {stop_.get(), readable.get()};
  for (;;) {
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    WSANETWORKEVENTS happened = {};
    if (WSAEnumNetworkEvents(socket.get(), readable.get(), &happened) != 0) return;
    // Reads until the socket has nothing more; a close is seen as a read of nothing.
    for (;;) {
      const int received = recv(socket.get(), buffer.data(), static_cast<int>(buffer.size()), 0);
      if (received == 0) return;
      if (received < 0) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) break;
        return;
      }
      bool goOn = true;
      splitter.Add(std::string_view(buffer.data(), static_cast<std::size_t>(received)),
                   [&](std::string_view line) { goOn = goOn && session.Line(line); });
      if (!goOn) return;
    }
  }
}

}  // namespace corvix
