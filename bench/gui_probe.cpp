// Drives a running corvixgui.exe from outside for the benchmarks: starts connections through its hidden
// window, times a log file filling up and the status window following it, and reads the program's memory
// counters.
//
//   gui_probe connect FIRST COUNT
//       posts the "connect" command for connections FIRST .. FIRST+COUNT-1
//   gui_probe flood INDEX LOG_FILE LINES LINE_BYTES TIMEOUT_S [WINDOW_POLL_MS]
//       connects INDEX and reports how long until LOG_FILE holds LINES x LINE_BYTES bytes, how far the
//       status window's log trails the file (looked at every WINDOW_POLL_MS, default 5; 0 skips it), and
//       which threads used the CPU meanwhile
//   gui_probe memory
//       prints the program's memory counters
//   gui_probe quit COUNT
//       disconnects connections 0 .. COUNT-1, waits until their windows are gone, closes the program and
//       waits for it to end
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "cpu_times.h"
#include "flood_watch.h"
#include "probe_support.h"

namespace {

using bench::DialogsOf;
using bench::Now;
using bench::WaitForMainWindow;

constexpr UINT kConnectCommand = 300;
constexpr UINT kDisconnectCommand = 400;
constexpr int kLogEditId = 162;
constexpr double kCatchUpSeconds = 30;
// The window collects lines in batches a tenth of a second apart; a look every 5 ms sees each batch
// promptly without keeping its thread busy answering.
constexpr double kWindowPollMs = 5;

int Connect(int first, int count) {
  HWND window = WaitForMainWindow(60);
  if (!window) {
    std::printf("no main window\n");
    return 1;
  }
  for (int i = first; i < first + count; ++i) PostMessageA(window, WM_COMMAND, kConnectCommand + i, 0);
  return 0;
}

struct FloodRun {
  HWND mainWindow = nullptr;
  HWND statusWindow = nullptr;
  HWND logEdit = nullptr;
  int visibleDialogs = -1;  // counted once the first line is in the file
  double windowAt = 0;      // when the status window was first seen
};

// The status window appears once the run has started; its log edit is what the watch reads.
void FindStatusWindow(FloodRun& run, const bench::FloodWatch& watch) {
  if (run.logEdit && run.visibleDialogs >= 0) return;
  const bench::DialogCount dialogs = DialogsOf(run.mainWindow);
  if (!dialogs.first) return;
  if (!run.statusWindow) run.windowAt = Now();
  run.statusWindow = dialogs.first;
  run.logEdit = GetDlgItem(dialogs.first, kLogEditId);
  if (watch.LinesInLog() > 0) run.visibleDialogs = dialogs.visible;
}

void PrintLag(const bench::FloodWatch& watch, long lines, double caughtUpMs) {
  const bench::LagSummary lag = watch.Lags();
  std::printf("window lag behind the log file: median %.0f ms, p99 %.0f ms, worst %.0f ms (%ld of %ld lines",
              lag.medianMs, lag.p99Ms, lag.worstMs, lag.lines, lines);
  if (caughtUpMs >= 0) {
    std::printf("; last line shown %.0f ms after it was in the file)\n", caughtUpMs);
  } else {
    std::printf("; the window never showed the last line)\n");
  }
}

int Flood(int index, const char* logPath, long lines, long long lineBytes, double timeoutSeconds, double pollMs) {
  FloodRun run;
  run.mainWindow = WaitForMainWindow(60);
  if (!run.mainWindow) {
    std::printf("no main window\n");
    return 1;
  }
  DWORD processId = 0;
  const DWORD mainThread = GetWindowThreadProcessId(run.mainWindow, &processId);
  const long long expected = lines * lineBytes;
  bench::FloodWatch watch(logPath, lines, lineBytes);
  const bench::CpuSnapshot cpuBefore = bench::TakeCpuSnapshot(processId);
  timeBeginPeriod(1);
  const double start = Now();
  PostMessageA(run.mainWindow, WM_COMMAND, kConnectCommand + index, 0);
  double lastWindowPoll = 0;
  for (;;) {
    FindStatusWindow(run, watch);
    const double now = Now();
    if (pollMs > 0 && (now - lastWindowPoll) * 1000 >= pollMs) {
      watch.PollWindow(run.logEdit);
      lastWindowPoll = now;
    }
    watch.PollLog();
    if (watch.LogBytes() >= expected) break;
    if (now - start > timeoutSeconds) {
      std::printf("timeout: %lld of %lld bytes after %.1f s\n", watch.LogBytes(), expected, now - start);
      timeEndPeriod(1);
      return 1;
    }
    Sleep(1);
  }
  const double finish = Now();
  const bench::CpuSnapshot cpuAfter = bench::TakeCpuSnapshot(processId);
  const double firstLine = watch.FirstLineAt();
  const double seconds = finish - start;
  std::printf("end to end: %ld lines in %.3f s = %.0f lines/s (first line after %.0f ms; %.0f lines/s from then)\n",
              lines, seconds, lines / seconds, (firstLine - start) * 1000, lines / (finish - firstLine));
  std::printf("status window after %.0f ms; visible status windows while flooding: %d\n",
              run.windowAt > 0 ? (run.windowAt - start) * 1000 : -1, run.visibleDialogs);
  if (pollMs > 0) {
    const double deadline = Now() + kCatchUpSeconds;
    while (watch.LastShown() < lines && Now() < deadline) {
      watch.PollWindow(run.logEdit);
      watch.PollLog();
      Sleep(1);
    }
    PrintLag(watch, lines, watch.LastShown() >= lines ? (Now() - finish) * 1000 : -1);
  }
  timeEndPeriod(1);
  std::map<DWORD, std::string> names = {{mainThread, "main"}};
  if (run.statusWindow) names[GetWindowThreadProcessId(run.statusWindow, nullptr)] = "status window";
  for (const auto& thread : cpuAfter.threadMs) {
    if (!cpuBefore.threadMs.count(thread.first) && !names.count(thread.first)) {
      names[thread.first] = "new thread " + std::to_string(thread.first);
    }
  }
  bench::PrintCpuUse(cpuBefore, cpuAfter, names, seconds);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  std::printf("CPU of this probe since it started: %.0f ms\n", bench::Milliseconds(kernel) + bench::Milliseconds(user));
  Sleep(500);
  watch.PollLog();
  if (watch.LogBytes() != expected)
    std::printf("log file holds %lld bytes, expected %lld\n", watch.LogBytes(), expected);
  return 0;
}

int Memory() {
  HWND window = FindWindowA(bench::kMainWindowClass, nullptr);
  if (!window) {
    std::printf("no main window\n");
    return 1;
  }
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) {
    std::printf("cannot open process %lu (error %lu)\n", processId, GetLastError());
    return 1;
  }
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  const BOOL ok = GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  CloseHandle(process);
  if (!ok) {
    std::printf("GetProcessMemoryInfo failed (error %lu)\n", GetLastError());
    return 1;
  }
  const double mb = 1024.0 * 1024.0;
  // Wine leaves PrivateUsage at 0 for another process; its PagefileUsage is the process's private
  // (anonymous) memory there.
  std::printf("PrivateUsage %.1f MB, PagefileUsage %.1f MB, WorkingSet %.1f MB (peak %.1f MB)\n",
              counters.PrivateUsage / mb, counters.PagefileUsage / mb, counters.WorkingSetSize / mb,
              counters.PeakWorkingSetSize / mb);
  return 0;
}

int Quit(int count) {
  HWND window = FindWindowA(bench::kMainWindowClass, nullptr);
  if (!window) return 0;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
  for (int i = 0; i < count; ++i) PostMessageA(window, WM_COMMAND, kDisconnectCommand + i, 0);
  // A disconnected connection's status window is destroyed, so no dialog left means all are down.
  const double deadline = Now() + 30;
  while (DialogsOf(window).dialogs > 0 && Now() < deadline) Sleep(50);
  PostMessageA(window, WM_CLOSE, 0, 0);
  if (process && WaitForSingleObject(process, 15000) != WAIT_OBJECT_0) {
    std::printf("corvixgui.exe did not close; terminated\n");
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  if (process) CloseHandle(process);
  return 0;
}

// Posts one main-window command (226 switches Auto Routing, for example).
int PostCommand(int id) {
  HWND window = FindWindowA(bench::kMainWindowClass, nullptr);
  if (!window) {
    std::printf("no main window\n");
    return 1;
  }
  return PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "connect" && argc == 4) return Connect(std::atoi(argv[2]), std::atoi(argv[3]));
  if (command == "flood" && (argc == 7 || argc == 8)) {
    return Flood(std::atoi(argv[2]), argv[3], std::atol(argv[4]), std::atoll(argv[5]), std::atof(argv[6]),
                 argc == 8 ? std::atof(argv[7]) : kWindowPollMs);
  }
  if (command == "memory" && argc == 2) return Memory();
  if (command == "quit" && argc == 3) return Quit(std::atoi(argv[2]));
  if (command == "command" && argc == 3) return PostCommand(std::atoi(argv[2]));
  std::printf(
      "usage: gui_probe connect FIRST COUNT | flood INDEX LOG_FILE LINES LINE_BYTES TIMEOUT_S [WINDOW_POLL_MS] | "
      "memory | "
      "quit COUNT | command ID\n");
  return 2;
}
