// Drives a running corvixgui.exe from outside for the benchmarks: starts connections through its hidden
// window, times a log file filling up, and reads the program's memory counters.
//
//   gui_probe connect FIRST COUNT
//       posts the "connect" command for connections FIRST .. FIRST+COUNT-1
//   gui_probe flood INDEX LOG_FILE LINES LINE_BYTES TIMEOUT_S
//       connects INDEX and reports how long until LOG_FILE holds LINES x LINE_BYTES bytes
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
#include <string>

namespace {

constexpr const char* kMainWindowClass = "Quenta-GUI";
constexpr UINT kConnectCommand = 300;
constexpr UINT kDisconnectCommand = 400;

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND WaitForMainWindow(double seconds) {
  const double deadline = Now() + seconds;
  for (;;) {
    if (HWND window = FindWindowA(kMainWindowClass, nullptr)) return window;
    if (Now() > deadline) return nullptr;
    Sleep(20);
  }
}

long long FileSize(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct DialogCount {
  DWORD processId;
  int dialogs;
  int visible;
};

BOOL CALLBACK CountDialog(HWND window, LPARAM parameter) {
  auto* count = reinterpret_cast<DialogCount*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (owner == count->processId && std::string(className) == "#32770") {
    ++count->dialogs;
    if (IsWindowVisible(window)) ++count->visible;
  }
  return TRUE;
}

// The program's dialogs: its status windows and any message box.
DialogCount DialogsOf(HWND mainWindow) {
  DialogCount count = {0, 0, 0};
  GetWindowThreadProcessId(mainWindow, &count.processId);
  EnumWindows(CountDialog, reinterpret_cast<LPARAM>(&count));
  return count;
}

int Connect(int first, int count) {
  HWND window = WaitForMainWindow(60);
  if (!window) {
    std::printf("no main window\n");
    return 1;
  }
  for (int i = first; i < first + count; ++i) PostMessageA(window, WM_COMMAND, kConnectCommand + i, 0);
  return 0;
}

int Flood(int index, const char* logPath, long long lines, long long lineBytes, double timeoutSeconds) {
  HWND window = WaitForMainWindow(60);
  if (!window) {
    std::printf("no main window\n");
    return 1;
  }
  const long long expected = lines * lineBytes;
  timeBeginPeriod(1);
  const double start = Now();
  PostMessageA(window, WM_COMMAND, kConnectCommand + index, 0);
  double firstByte = 0;
  long long size = 0;
  int visibleDialogs = 0;
  for (;;) {
    size = FileSize(logPath);
    const double now = Now();
    if (firstByte == 0 && size > 0) {
      firstByte = now;
      visibleDialogs = DialogsOf(window).visible;
    }
    if (size >= expected) break;
    if (now - start > timeoutSeconds) {
      std::printf("timeout: %lld of %lld bytes after %.1f s\n", size, expected, now - start);
      return 1;
    }
    Sleep(2);
  }
  const double finish = Now();
  timeEndPeriod(1);
  const double seconds = finish - start;
  std::printf("end to end: %lld lines in %.3f s = %.0f lines/s (first byte after %.0f ms; %.0f lines/s from "
              "then)\n",
              lines, seconds, lines / seconds, (firstByte - start) * 1000, lines / (finish - firstByte));
  std::printf("visible status windows while flooding: %d\n", visibleDialogs);
  Sleep(500);
  const long long settled = FileSize(logPath);
  if (settled != expected) std::printf("log file holds %lld bytes, expected %lld\n", settled, expected);
  return 0;
}

int Memory() {
  HWND window = FindWindowA(kMainWindowClass, nullptr);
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
  HWND window = FindWindowA(kMainWindowClass, nullptr);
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

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "connect" && argc == 4) return Connect(std::atoi(argv[2]), std::atoi(argv[3]));
  if (command == "flood" && argc == 7) {
    return Flood(std::atoi(argv[2]), argv[3], std::atoll(argv[4]), std::atoll(argv[5]), std::atof(argv[6]));
  }
  if (command == "memory" && argc == 2) return Memory();
  if (command == "quit" && argc == 3) return Quit(std::atoi(argv[2]));
  std::printf("usage: gui_probe connect FIRST COUNT | flood INDEX LOG_FILE LINES LINE_BYTES TIMEOUT_S | memory | "
              "quit COUNT\n");
  return 2;
}
