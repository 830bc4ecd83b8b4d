// The anchors of the throughput benchmark: what a plain pipe-and-log reader costs on this machine, without
// any of the program's code in the reading path. It starts the daemon (with the program's launch helpers),
// reads its output 4 KB at a time, splits lines (one CR before the LF dropped, empty lines skipped) and
// writes each line to a log file unbuffered. With --window it also feeds a visible rich edit the way the
// status window does: 5 pt text, at most 500 lines, one batch every 100 ms from a queue the reader fills,
// the whole text replaced when a batch fills the window.
//
//   anchor_log [--window] DAEMON_EXE CONFIG_FOLDER CONFIG_FILE LOG_FILE EXPECTED_LINES
//
// Prints the rate in the form pipe_log.exe does, so the benchmark script reads both alike.
#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "daemon_launch.h"
#include "daemon_pipes.h"
#include "flood_daemon.h"
#include "unique_handle.h"

namespace {

using corvix::win::UniqueHandle;

constexpr const char* kExitEventName = "corvix_bench_anchor_log_exit";
constexpr DWORD kReadBytes = 4096;
constexpr std::size_t kWindowLines = 500;
constexpr UINT kBatchMs = 100;
constexpr UINT_PTR kBatchTimer = 1;

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Shared {
  HANDLE output = nullptr;
  HANDLE log = INVALID_HANDLE_VALUE;
  HANDLE exitEvent = nullptr;
  long expected = 0;
  bool window = false;
  double firstLine = 0;
  double finish = 0;
  long lines = 0;
  std::mutex queueLock;
  std::deque<std::string> queue;  // the newest lines not yet shown, at most kWindowLines
  std::size_t queued = 0;         // lines queued since the last batch, dropped ones included
};

void OnLine(Shared& shared, const char* text, std::size_t length) {
  if (length > 0 && text[length - 1] == '\r') --length;
  if (length == 0) return;
  std::string record(text, length);
  record += "\r\n";
  DWORD written = 0;
  WriteFile(shared.log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  if (shared.window) {
    std::lock_guard lock(shared.queueLock);
    shared.queue.push_back(std::move(record));
    if (shared.queue.size() > kWindowLines) shared.queue.pop_front();
    ++shared.queued;
  }
  if (shared.firstLine == 0) shared.firstLine = Now();
  if (++shared.lines == shared.expected) {
    shared.finish = Now();
    SetEvent(shared.exitEvent);
  }
}

DWORD WINAPI ReadThread(LPVOID parameter) {
  Shared& shared = *static_cast<Shared*>(parameter);
  std::string carry;
  char block[kReadBytes];
  DWORD got = 0;
  while (ReadFile(shared.output, block, kReadBytes, &got, nullptr) && got > 0) {
    carry.append(block, got);
    std::size_t start = 0;
    for (;;) {
      const auto* lineFeed = static_cast<const char*>(std::memchr(carry.data() + start, '\n', carry.size() - start));
      if (!lineFeed) break;
      const std::size_t end = static_cast<std::size_t>(lineFeed - carry.data());
      OnLine(shared, carry.data() + start, end - start);
      start = end + 1;
    }
    carry.erase(0, start);
  }
  return 0;
}

// The window's batch: appended below what it shows, the oldest lines cut so that about 500 stay; a batch of
// 500 or more replaces the text.
void ShowBatch(Shared& shared, HWND edit, std::size_t& shown) {
  std::string text;
  std::size_t batch = 0;
  {
    std::lock_guard lock(shared.queueLock);
    batch = shared.queued;
    shared.queued = 0;
    for (const std::string& line : shared.queue) text += line;
    shared.queue.clear();
  }
  if (batch == 0) return;
  SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
  if (batch >= kWindowLines) {
    SetWindowTextA(edit, text.c_str());
    shown = kWindowLines;
  } else {
    if (shown + batch > kWindowLines) {
      const std::size_t cut = shown + batch - kWindowLines;
      const LRESULT end = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(cut), 0);
      SendMessageA(edit, EM_SETSEL, 0, end);
      SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
      shown -= cut;
    }
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    shown += batch;
  }
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(edit, nullptr, TRUE);
}

HWND CreateLogWindow() {
  LoadLibraryA("riched20.dll");
  HWND frame = CreateWindowExA(0, "STATIC", "anchor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 260, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  const DWORD style =
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY;
  HWND edit = CreateWindowExA(0, "RichEdit20A", "", style, 10, 10, 380, 200, frame, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  if (!edit) return nullptr;
  SendMessageA(edit, EM_EXLIMITTEXT, 0, 16 * 1024 * 1024);
  SendMessageA(edit, EM_SETUNDOLIMIT, 0, 0);
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  format.dwMask = CFM_SIZE | CFM_FACE;
  format.yHeight = 100;
  lstrcpynA(format.szFaceName, "MS Sans Serif", LF_FACESIZE);
  SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  return edit;
}

// Runs the window's message loop until the reader has ended.
void RunWindow(Shared& shared, HANDLE reader) {
  HWND edit = CreateLogWindow();
  if (!edit) {
    std::printf("no rich edit\n");
    WaitForSingleObject(reader, INFINITE);
    return;
  }
  SetTimer(nullptr, kBatchTimer, kBatchMs, nullptr);
  std::size_t shown = 0;
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &reader, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_TIMER && message.hwnd == nullptr) {
        ShowBatch(shared, edit, shown);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  ShowBatch(shared, edit, shown);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  Shared shared;
  if (argc > 1 && std::strcmp(argv[1], "--window") == 0) {
    shared.window = true;
    first = 2;
  }
  if (argc - first != 5) {
    std::printf("usage: anchor_log [--window] DAEMON_EXE CONFIG_FOLDER CONFIG_FILE LOG_FILE EXPECTED_LINES\n");
    return 2;
  }
  const std::string daemonExe = argv[first];
  const std::string configFolder = argv[first + 1];
  const std::string configFile = argv[first + 2];
  const std::string logPath = argv[first + 3];
  shared.expected = std::atol(argv[first + 4]);

  const double start = Now();
  std::optional<bench::FloodDaemon> daemon =
      bench::StartFloodDaemon(daemonExe, configFolder, configFile, kExitEventName);
  if (!daemon) return 1;

  UniqueHandle log(CreateFileA(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) {
    std::printf("cannot open %s\n", logPath.c_str());
    return 1;
  }
  shared.output = daemon->pipes.outputRead.get();
  shared.log = log.get();
  shared.exitEvent = daemon->exitEvent.get();
  UniqueHandle reader(CreateThread(nullptr, 0, ReadThread, &shared, 0, nullptr));
  if (!reader) {
    std::printf("cannot start the reader\n");
    return 1;
  }
  if (shared.window) {
    RunWindow(shared, reader.get());
  } else {
    WaitForSingleObject(reader.get(), INFINITE);
  }
  WaitForSingleObject(daemon->process.get(), 10000);
  if (shared.finish == 0) {
    std::printf("only %ld of %ld lines arrived\n", shared.lines, shared.expected);
    return 1;
  }
  const double seconds = shared.finish - start;
  std::printf("%s: %ld lines in %.3f s = %.0f lines/s (first line after %.0f ms; %.0f lines/s from then)\n",
              shared.window ? "anchor with window" : "anchor", shared.expected, seconds, shared.expected / seconds,
              (shared.firstLine - start) * 1000, shared.expected / (shared.finish - shared.firstLine));
  return 0;
}
