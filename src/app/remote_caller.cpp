#include "remote_caller.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "line_breaks.h"
#include "messages.h"
#include "remote_command.h"
#include "startup.h"
#include "unique_handle.h"

namespace corvix {

namespace {

// A busy instance answers at once (it acts after answering); only a hung one takes this long.
constexpr UINT kAnswerTimeoutMs = 15000;
// An exit stops every connection first: the stops, the monitors' end and the service control's own waits.
constexpr DWORD kExitWaitMs = 30000;
constexpr std::size_t kTextBuffer = 2048;

constexpr UINT kMessageUsage = 1405;
constexpr UINT kMessageNoSuchConfig = 1407;
constexpr UINT kMessageNotRunning = 1408;
constexpr UINT kMessageRefused = 1409;
constexpr UINT kMessageNoAnswer = 1410;
constexpr UINT kMessageDidNotEnd = 1411;
constexpr UINT kMessageStalledStatus = 1563;

// The caller's standard output: the inherited handle when there is one, otherwise the console of the
// process that started it. Without either, the exit code alone tells.
class Output {
 public:
  Output() {
    const HANDLE inherited = GetStdHandle(STD_OUTPUT_HANDLE);
    if (inherited != nullptr && inherited != INVALID_HANDLE_VALUE && GetFileType(inherited) != FILE_TYPE_UNKNOWN) {
      handle_ = inherited;
      return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    console_.reset(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    if (console_) handle_ = console_.get();
  }

  void Line(const std::string& text) const {
    if (handle_ == nullptr) return;
    const std::string line = NormalizeLineBreaks(text + "\n");
    const char* next = line.data();
    DWORD left = static_cast<DWORD>(line.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteFile(handle_, next, left, &written, nullptr) || written == 0) return;
      next += written;
      left -= written;
    }
  }

 private:
  win::UniqueHandle console_;
  HANDLE handle_ = nullptr;  // the inherited handle is borrowed
};

int Report(const Output& output, RemoteExit code, const std::string& name) {
  switch (code) {
    case RemoteExit::Done:
      break;
    case RemoteExit::Usage:
      output.Line(LoadMessageText(kMessageUsage, kTextBuffer));
      break;
    case RemoteExit::NoSuchConfig:
      output.Line(FormatCatalogueText(kMessageNoSuchConfig, {name}, kTextBuffer));
      break;
    case RemoteExit::NotRunning:
      output.Line(LoadMessageText(kMessageNotRunning));
      break;
    case RemoteExit::Refused:
      output.Line(LoadMessageText(kMessageRefused));
      break;
    case RemoteExit::NoAnswer:
      output.Line(LoadMessageText(kMessageNoAnswer));
      break;
  }
  return static_cast<int>(code);
}

// The instance's process, to wait for its end after an exit; null when it cannot be opened.
win::UniqueHandle OpenInstanceProcess(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return win::UniqueHandle(processId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
}

// A message-only window whose queue takes the instance's stats, posted before it answers the request.
class StatsReplyWindow {
 public:
  StatsReplyWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kStatsReplyClass;
    RegisterClassA(&windowClass);
    window_ =
        CreateWindowExA(0, kStatsReplyClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
  }
  ~StatsReplyWindow() {
    if (window_) DestroyWindow(window_);
  }
  StatsReplyWindow(const StatsReplyWindow&) = delete;
  StatsReplyWindow& operator=(const StatsReplyWindow&) = delete;

  HWND handle() const { return window_; }

  // The bytes received and sent, once the request has returned; nullopt when none came.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> TakeCounts() const {
    MSG message = {};
    if (!window_ || !PeekMessageA(&message, window_, kStatsReplyMessage, kStatsReplyMessage, PM_REMOVE)) {
      return std::nullopt;
    }
    return std::make_pair(static_cast<std::uint64_t>(message.wParam), static_cast<std::uint64_t>(message.lParam));
  }

 private:
  HWND window_ = nullptr;
};

// `replyWindow`: a stats request's, where the instance posts the numbers.
std::optional<RemoteReply> Send(HWND window, const RemoteRequest& request, HWND replyWindow = nullptr) {
  std::string bytes = EncodeRemoteRequest(request);
  COPYDATASTRUCT data = {};
  data.dwData = kRemoteCommandTag;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.data();
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, WM_COPYDATA, reinterpret_cast<WPARAM>(replyWindow), reinterpret_cast<LPARAM>(&data),
                           SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerTimeoutMs, &result)) {
    return std::nullopt;
  }
  return DecodeRemoteReply(result);
}

}  // namespace

int RunRemoteCommand(const std::vector<std::string>& args) {
  const Output output;
  const RemoteParse parsed = ParseRemoteCommand(args);
  const std::string name = args.size() > 3 ? args[3] : std::string();
  if (!parsed.request) return Report(output, parsed.failure, name);
  const RemoteRequest& request = *parsed.request;

  const HWND window = FindWindowA(kMainWindowClass, nullptr);
  if (window == nullptr) return Report(output, RemoteExit::NotRunning, name);
  const win::UniqueHandle instance =
      request.verb == RemoteVerb::Exit ? OpenInstanceProcess(window) : win::UniqueHandle();

  const std::optional<StatsReplyWindow> statsReply =
      request.verb == RemoteVerb::Stats ? std::make_optional<StatsReplyWindow>() : std::nullopt;
  const std::optional<RemoteReply> reply = Send(window, request, statsReply ? statsReply->handle() : nullptr);
  if (!reply) return Report(output, RemoteExit::NoAnswer, name);
  if (reply->code != RemoteExit::Done) return Report(output, reply->code, name);
  if (request.verb == RemoteVerb::Stats) {
    const auto counts = statsReply->TakeCounts();
    if (!counts) return Report(output, RemoteExit::NoAnswer, name);
    output.Line(name + " " + EncodeStatsReply(counts->first, counts->second));
  }
  if (request.verb == RemoteVerb::Status) {
    if (!reply->state) return Report(output, RemoteExit::NoAnswer, name);
    // Stalled, the line still begins with the name and "Connected", for scripts that read two words.
    output.Line(reply->stalledSeconds != 0
                    ? FormatCatalogueText(kMessageStalledStatus,
                                          {name, static_cast<std::int64_t>(reply->stalledSeconds)}, kTextBuffer)
                    : name + " " + std::string(StateWord(*reply->state)));
  }
  if (request.verb == RemoteVerb::Exit && instance &&
      WaitForSingleObject(instance.get(), kExitWaitMs) != WAIT_OBJECT_0) {
    output.Line(LoadMessageText(kMessageDidNotEnd));
    return static_cast<int>(RemoteExit::NoAnswer);
  }
  return static_cast<int>(RemoteExit::Done);
}

}  // namespace corvix
