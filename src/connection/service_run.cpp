#include "service_run.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "channel_requests.h"
#include "channel_session.h"
#include "channel_sign_on.h"
#include "channel_waits.h"
#include "connection_hooks.h"
#include "daemon_launch.h"
#include "daemon_message.h"
#include "globals.h"
#include "line_reader.h"
#include "local_time.h"
#include "loopback_socket.h"
#include "management_channel.h"
#include "management_lines.h"
#include "messages.h"
#include "prompts.h"
#include "run_handles.h"
#include "run_output.h"
#include "secret_text.h"
#include "service_pipe.h"
#include "service_protocol.h"
#include "status_window.h"
#include "text.h"
#include "unique_handle.h"

namespace corvix {

using win::SecretText;
using win::UniqueHandle;

namespace {

// The service answers at once once it runs; a service that keeps the run waiting longer is not working.
constexpr DWORD kServiceAnswerMs = 10000;
using namespace channel_waits;
// After a stop the exit event comes first; a daemon still there then gets the channel's SIGTERM, and at the
// very last is ended.
constexpr DWORD kSigtermAfterMs = 3000;
constexpr DWORD kTerminateAfterMs = 10000;
// After the daemon's end: its last lines and the service's word on it.
constexpr DWORD kLastWordsMs = 1000;
constexpr std::size_t kReceiveChunk = 16 * 1024;
// The channel's lines carry the daemon's log: room for its longest line and the notice's prefix.
constexpr std::size_t kLongestChannelLine = kMaxWholeLine + 64;
// Once the daemon waits: its log as it comes and all of it so far (in that order the daemon answers: the
// switch's confirmation, the lines so far, "END"), state changes and the state reached, the counters every
// two seconds, no hold at later restarts, and the release.
constexpr std::string_view kSubscriptions =
    "log on all\r\nstate on\r\nstate\r\nbytecount 2\r\nhold off\r\nhold release\r\n";
constexpr std::string_view kLineEnd = "\r\n";

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

std::u16string Wide(std::string_view text) {
  if (text.empty()) return std::u16string();
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return std::u16string();
  std::u16string out(static_cast<std::size_t>(size), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()), size);
  return out;
}

void Wipe(std::u16string& text) {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

// The daemon's time stamps for its log lines. Lines come many to a second, and the system's conversion to
// local time is slow (under Wine it reads the time zone each time): the last second's stamp is kept.
class StampCache {
 public:
  std::string Line(std::uint64_t unixTime, std::string_view text) {
    if (unixTime != time_ || stamp_.empty()) {
      time_ = unixTime;
      stamp_ = DaemonTimeStamp(CalendarFromOleDate(LocalFromUtcOleDate(OleDateFromUnixTime(unixTime))));
    }
    std::string line;
    line.reserve(stamp_.size() + text.size());
    line += stamp_;
    line += text;
    return line;
  }

 private:
  std::uint64_t time_ = 0;
  std::string stamp_;
};

std::string StampedNow(std::string_view text) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  std::string line = DaemonTimeStamp({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
  line += text;
  return line;
}

ServiceLaunch Launch(const ConnectionRecord& record, const std::string& options, const SecretText& password,
                     HANDLE stop) {
  // Standard input carries the channel's password and nothing else.
  std::u16string input;
  input.reserve(password.size() + 1);
  for (const char c : password.view()) input.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  input.push_back(u'\n');
  // The service joins the folder and the configuration's name with a backslash of its own.
  std::string folder = record.config_dir;
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  std::u16string message = ServiceStartupMessage(Wide(folder), Wide(options), input);
  Wipe(input);
  ServiceLaunch launch = LaunchThroughService(message, stop, kServiceAnswerMs);
  Wipe(message);
  return launch;
}

// The conversation with a daemon the service started, until it has ended.
class ServiceConversation {
 public:
  ServiceConversation(RunTicket ticket, RunOutput& output, PromptSession& prompts, ManagementChannel& channel,
                      const SecretText& password, std::uint16_t port, HANDLE servicePipe, HANDLE process)
      : ticket_(ticket),
        output_(output),
        prompts_(prompts),
        password_(password),
        port_(port),
        exit_(static_cast<HANDLE>(RecordOf(ticket.index).exit_event.load())),
        process_(process),
        watch_(servicePipe),
        splitter_(kLongestChannelLine),
        session_(channel, ticket, [this](std::string_view text) { return Send(text); }, exit_, nullptr) {}

  void Run();

 private:
  enum class Outcome { Ended, Lost, Failed };

  bool Send(std::string_view text) const { return socket_.get() != INVALID_SOCKET && SendAll(socket_.get(), text); }
  bool DaemonEnded() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }
  bool Connect();
  Outcome Converse();
  bool Act(ChannelSignOn::Action action);
  void TakeLines(std::vector<std::string>& lines);
  void Dispatch(std::string_view line);
  void TakeServiceWord();
  // The run cannot follow its daemon any more: it is told to exit, as at a stop.
  void EndDaemon();
  void Escalate();
  void AwaitEnd();

  RunTicket ticket_;
  RunOutput& output_;
  PromptSession& prompts_;
  const SecretText& password_;
  std::uint16_t port_;
  HANDLE exit_;
  HANDLE process_;
  ServiceWatch watch_;
  UniqueSocket socket_;
  UniqueHandle readable_;
  ChannelLineSplitter splitter_;
  ChannelSession session_;
  ChannelSignOn signOn_;
  bool opened_ = false;       // the channel was open once
  bool logHistory_ = false;   // the daemon is sending its log so far
  StampCache stamps_;
  std::unique_ptr<char[]> buffer_{new char[kReceiveChunk]};  // what one read of the channel brings
  ULONGLONG stoppedAt_ = 0;   // when the exit event was seen set
  bool sigtermSent_ = false;
};

bool ServiceConversation::Connect() {
  const DWORD processId = GetProcessId(process_);
  const ULONGLONG deadline = GetTickCount64() + kListenWaitMs;
  DWORD pause = kFirstConnectPauseMs;
  const HANDLE stops[] = {exit_, process_};
  for (;;) {
    // A stop while the daemon starts: it has the exit event, and ends by it.
    if (DaemonEnded() || WaitForSingleObject(exit_, 0) == WAIT_OBJECT_0) return false;
    if (OwnerOfLoopbackListener(port_, processId) == ListenerOwner::Another) return false;
    UniqueSocket socket;
    if (ConnectLoopback(port_, process_, kConnectWaitMs, socket) == ConnectResult::Connected) {
      const PeerOwner owner = OwnerOfLoopbackPeer(port_, socket.get(), processId);
      if (owner == PeerOwner::Another || owner == PeerOwner::Missing) return false;
      readable_.reset(WSACreateEvent());
      if (!readable_ || WSAEventSelect(socket.get(), readable_.get(), FD_READ | FD_CLOSE) != 0) return false;
      socket_ = std::move(socket);
      signOn_ = ChannelSignOn();
      splitter_ = ChannelLineSplitter(kLongestChannelLine);
      return true;
    }
    if (GetTickCount64() >= deadline) return false;
    if (WaitForMultipleObjects(2, stops, FALSE, pause) != WAIT_TIMEOUT) return false;
    pause = std::min(pause * 2, kLongestConnectPauseMs);
  }
}

bool ServiceConversation::Act(ChannelSignOn::Action action) {
  switch (action) {
    case ChannelSignOn::Action::None:
      return true;
    case ChannelSignOn::Action::SendPassword: {
      SecretText line;
      line.Reserve(password_.size() + kLineEnd.size());
      line.Append(password_.view());
      line.Append(kLineEnd);
      return Send(line.view());
    }
    case ChannelSignOn::Action::Subscribe:
      opened_ = true;
      logHistory_ = true;
      RecordOf(ticket_.index).traffic.Open();
      ShowTraffic(ticket_.index);
      return Send(kSubscriptions);
    case ChannelSignOn::Action::GiveUp:
      return false;
  }
  return false;
}

// The addresses a state line carries are taken before the lines that came with it: the daemon says that the
// tunnel is up just before it reports its address, and the balloon of that line shows the address.
void ServiceConversation::TakeLines(std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (StartsWith(line, ">STATE:")) session_.TakeAddresses(line);
  }
  for (const std::string& line : lines) Dispatch(line);
  lines.clear();
}

void ServiceConversation::Dispatch(std::string_view line) {
  if (logHistory_) {
    if (line == "END") {
      logHistory_ = false;
      return;
    }
    std::string notice = ">LOG:";
    notice += line;
    if (std::optional<ChannelLogLine> log = ParseChannelLogLine(notice)) {
      std::string text = stamps_.Line(log->time, log->text);
      output_.Take(text, true);
      return;
    }
  }
  if (std::optional<ChannelLogLine> log = ParseChannelLogLine(line)) {
    std::string text = stamps_.Line(log->time, log->text);
    output_.Take(text, true);
    return;
  }
  // The daemon's reply to an answer: a password held back until the user name was taken goes now.
  if (StartsWith(line, "SUCCESS:") || StartsWith(line, "ERROR:")) {
    prompts_.TakeChannelReply(line, [this](std::string_view text) { return Send(text); });
    return;
  }
  if (const std::optional<ChannelRequest> request = ParseChannelRequest(line)) {
    prompts_.AnswerChannelRequest(*request, [this](std::string_view text) { return Send(text); });
    return;
  }
  if (ParseProxyRequest(line)) {
    std::string command = "proxy ";
    command += TheConnectionHooks().proxyAnswer(ticket_.index);
    command += kLineEnd;
    Send(command);
    return;
  }
  // A fatal error comes as a log line as well.
  if (ParseChannelFatal(line)) return;
  session_.Line(line);
}

// The service's word after the start: the daemon ended with an error, or the service let the run go.
void ServiceConversation::TakeServiceWord() {
  const std::u16string message = watch_.Take();
  if (!message.empty()) {
    if (const std::optional<ServiceReply> reply = ParseServiceReply(message); reply && reply->code != 0) {
      std::string text = StampedNow(ToUtf8(ServiceFailureText(*reply)));
      output_.Take(text, false);
    }
  }
  if (watch_.Ended() && !DaemonEnded()) EndDaemon();
}

ServiceConversation::Outcome ServiceConversation::Converse() {
  ULONGLONG stepDeadline = GetTickCount64() + kAnswerWaitMs;
  ChannelSignOn::Step step = signOn_.Current();
  std::vector<std::string> lines;
  for (;;) {
    // The service let go while the daemon runs: the run ends as the daemon's own end would.
    if (watch_.Ended() && stoppedAt_ == 0 && !DaemonEnded()) EndDaemon();
    std::array<HANDLE, 4> events{readable_.get(), process_};
    DWORD count = 2;
    if (const HANDLE word = watch_.Event()) events[count++] = word;
    if (stoppedAt_ == 0 && exit_) events[count++] = exit_;
    DWORD wait = INFINITE;
    const ULONGLONG now = GetTickCount64();
    if (signOn_.Current() != ChannelSignOn::Step::Open) wait = now < stepDeadline ? DWORD(stepDeadline - now) : 0;
    if (stoppedAt_ != 0) wait = std::min<DWORD>(wait, 250);
    const DWORD woken = WaitForMultipleObjects(count, events.data(), FALSE, wait);
    Escalate();
    if (woken == WAIT_TIMEOUT) {
      if (signOn_.Current() != ChannelSignOn::Step::Open && GetTickCount64() >= stepDeadline &&
          !Act(signOn_.TimeUp())) {
        return Outcome::Failed;
      }
      continue;
    }
    if (woken == WAIT_OBJECT_0 + 1) return Outcome::Ended;
    if (woken >= WAIT_OBJECT_0 + 2 && woken < WAIT_OBJECT_0 + count) {
      if (events[woken - WAIT_OBJECT_0] == exit_) {
        stoppedAt_ = GetTickCount64();
      } else {
        TakeServiceWord();
      }
      continue;
    }
    if (woken != WAIT_OBJECT_0) return Outcome::Lost;
    WSANETWORKEVENTS happened = {};
    if (WSAEnumNetworkEvents(socket_.get(), readable_.get(), &happened) != 0) return Outcome::Lost;
    bool goOn = true;
    const bool open = [&] {
      for (;;) {
        const int received = recv(socket_.get(), buffer_.get(), static_cast<int>(kReceiveChunk), 0);
        if (received == 0) return false;
        if (received < 0) return WSAGetLastError() == WSAEWOULDBLOCK;
        splitter_.Add(std::string_view(buffer_.get(), static_cast<std::size_t>(received)),
                      [&](std::string_view line) {
                        if (signOn_.Current() != ChannelSignOn::Step::Open) {
                          goOn = goOn && Act(signOn_.TakeLine(line));
                        } else {
                          lines.emplace_back(line);
                        }
                      });
        if (!goOn) return true;
      }
    }();
    TakeLines(lines);
    if (!goOn) return Outcome::Failed;
    if (signOn_.Current() != ChannelSignOn::Step::Open) {
      if (!Act(signOn_.TakePending(splitter_.Pending()))) return Outcome::Failed;
      if (signOn_.Current() != step) {
        step = signOn_.Current();
        stepDeadline = GetTickCount64() + kAnswerWaitMs;
      }
    }
    if (!open) return opened_ ? Outcome::Lost : Outcome::Failed;
  }
}

void ServiceConversation::EndDaemon() {
  SignalRunExit(RecordOf(ticket_.index), ticket_.run);
  if (stoppedAt_ == 0) stoppedAt_ = GetTickCount64();
}

void ServiceConversation::Escalate() {
  if (stoppedAt_ == 0 || DaemonEnded()) return;
  const ULONGLONG waited = GetTickCount64() - stoppedAt_;
  if (!sigtermSent_ && waited >= kSigtermAfterMs && opened_) {
    sigtermSent_ = true;
    Send("signal SIGTERM\r\n");
  }
  if (waited >= kTerminateAfterMs) TerminateProcess(process_, 1);
}

// The daemon was told to exit, or has: once it has ended, the last lines its channel still holds and the
// service's word on its end are taken.
void ServiceConversation::AwaitEnd() {
  while (!DaemonEnded()) {
    if (stoppedAt_ == 0) EndDaemon();
    WaitForSingleObject(process_, 250);
    Escalate();
  }
  const ULONGLONG until = GetTickCount64() + kLastWordsMs;
  std::vector<std::string> lines;
  bool open = opened_ && socket_.get() != INVALID_SOCKET;
  while (open) {
    const int received = recv(socket_.get(), buffer_.get(), static_cast<int>(kReceiveChunk), 0);
    if (received > 0) {
      splitter_.Add(std::string_view(buffer_.get(), static_cast<std::size_t>(received)),
                    [&](std::string_view line) { lines.emplace_back(line); });
      TakeLines(lines);
      continue;
    }
    const ULONGLONG now = GetTickCount64();
    if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK || now >= until) break;
    WaitForSingleObject(readable_.get(), static_cast<DWORD>(until - now));
    WSANETWORKEVENTS happened = {};
    open = WSAEnumNetworkEvents(socket_.get(), readable_.get(), &happened) == 0;
  }
  // The service speaks right after the daemon's end, when it ended with an error.
  if (const HANDLE word = watch_.Event(); word && WaitForSingleObject(word, kLastWordsMs) == WAIT_OBJECT_0) {
    TakeServiceWord();
  }
}

void ServiceConversation::Run() {
  // A service that let the run go before its daemon was followed at all.
  if (watch_.Ended()) TakeServiceWord();
  const WinsockUse winsock;
  if (winsock.ok()) {
    for (int attempt = 0; attempt < kAttempts && !DaemonEnded() && WaitForSingleObject(exit_, 0) != WAIT_OBJECT_0;
         ++attempt) {
      if (attempt > 0 && WaitForSingleObject(process_, kRetryPauseMs) == WAIT_OBJECT_0) break;
      if (!Connect()) continue;
      const Outcome outcome = Converse();
      if (outcome != Outcome::Failed || opened_) break;
      socket_.reset();
    }
  }
  if (!opened_ && !DaemonEnded() && WaitForSingleObject(exit_, 0) != WAIT_OBJECT_0) {
    // Without its channel the daemon can be neither followed nor answered: it is ended.
    RecordOf(ticket_.index).traffic.MarkUnavailable();
    ShowTraffic(ticket_.index);
    std::string line = StampedNow(LoadMessageText(1584));
    output_.Take(line, false);
  }
  AwaitEnd();
}

}  // namespace

std::string ServiceRunOptions(int index, std::uint16_t port) {
  const ConnectionRecord& record = RecordOf(index);
  const std::string signIn = SignInArguments(record.sign_in.setsAuthRetry, SignInReach{true, false});
  const std::string rest =
      signIn + ManagementArguments(port) + "--management-query-passwords --management-query-proxy";
  // The service puts the program's name in front of the options itself.
  std::string options = ComposeDaemonCommandLine(false, record.exit_event_name, record.config_file, rest);
  constexpr std::string_view kProgram = "openvpn ";
  if (StartsWith(options, kProgram)) options.erase(0, kProgram.size());
  return options;
}

ReadResult FollowServiceRun(RunTicket ticket, RunOutput& output, PromptSession& prompts, ManagementChannel& channel,
                            std::string& failure) {
  ConnectionRecord& record = RecordOf(ticket.index);
  const HANDLE exitEvent = static_cast<HANDLE>(record.exit_event.load());
  SecretText password;
  MakeChannelPassword(password);
  const std::uint16_t port = FreeLoopbackPort();
  record.management_port = port;
  if (password.empty() || port == 0 || !exitEvent) {
    failure = LoadMessageText(1584);
    return ReadResult::Closed;
  }
  ServiceLaunch launch = Launch(record, ServiceRunOptions(ticket.index, port), password, exitEvent);
  switch (launch.result) {
    case ServiceLaunch::Result::Started:
      break;
    case ServiceLaunch::Result::Stopped:
      return ReadResult::Closed;
    case ServiceLaunch::Result::Refused:
      failure = launch.reason.empty() ? LoadMessageText(1585) : launch.reason;
      break;
    case ServiceLaunch::Result::NoAnswer:
      failure = FormatCatalogueText(1583, {std::int64_t{kServiceAnswerMs / 1000}}, 256);
      break;
    case ServiceLaunch::Result::Unavailable:
      failure = LoadMessageText(1582);
      break;
  }
  if (!failure.empty()) {
    std::string line = StampedNow(failure);
    output.Take(line, false);
    return ReadResult::Closed;
  }
  // The record holds the daemon's handle from now on (a stop, the channel's owner check and the end use it).
  const HANDLE process = launch.process.get();
  PublishDaemonProcess(record, std::move(launch.process));
  ServiceConversation conversation(ticket, output, prompts, channel, password, port, launch.pipe.get(), process);
  conversation.Run();
  return ReadResult::Closed;
}

}  // namespace corvix
