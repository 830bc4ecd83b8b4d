// Start-up timer: launches programs in turn and measures how long each takes until a top-level window of a
// given class exists. Every run is ended (WM_CLOSE, then TerminateProcess as a last resort) and waited for
// before the next one starts, so programs that refuse a second instance can be timed too.
//
//   launch_timer ROUNDS LABEL CLASS COMMAND_LINE [LABEL CLASS COMMAND_LINE ...]
//
// COMMAND_LINE starts with the program's path (quoted or without blanks); its folder is the current one.
// Each program gets one untimed warm-up run, then ROUNDS timed runs, taken in alternation (the order flips
// every round). Prints every run, then the median, minimum and maximum of each program and the ratio of
// each median to the last program's.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowDeadlineMs = 60000;
constexpr DWORD kExitDeadlineMs = 15000;

struct Target {
  std::string label;
  std::string windowClass;
  std::string commandLine;
  std::vector<double> millis;
};

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The folder of the program a command line starts.
std::string FolderOf(const std::string& commandLine) {
  std::string program;
  if (!commandLine.empty() && commandLine[0] == '"') {
    program = commandLine.substr(1, commandLine.find('"', 1) - 1);
  } else {
    program = commandLine.substr(0, commandLine.find(' '));
  }
  const auto slash = program.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// A leftover window from an earlier run would end the poll at once.
bool WaitUntilGone(const std::string& windowClass) {
  const double deadline = Now() + kExitDeadlineMs;
  while (FindWindowA(windowClass.c_str(), nullptr)) {
    if (Now() > deadline) return false;
    Sleep(10);
  }
  return true;
}

void EndRun(const PROCESS_INFORMATION& process, const std::string& windowClass) {
  if (HWND window = FindWindowA(windowClass.c_str(), nullptr)) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, kExitDeadlineMs) != WAIT_OBJECT_0) {
    std::printf("  (did not close; terminated)\n");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kExitDeadlineMs);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Milliseconds from CreateProcess until the window exists; negative on failure.
double TimeOneRun(const Target& target) {
  if (!WaitUntilGone(target.windowClass)) {
    std::printf("  a window of class %s stays open\n", target.windowClass.c_str());
    return -1;
  }
  std::string commandLine = target.commandLine;
  const std::string folder = FolderOf(commandLine);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const double start = Now();
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    std::printf("  cannot start %s (error %lu)\n", target.commandLine.c_str(), GetLastError());
    return -1;
  }
  double elapsed = -1;
  for (;;) {
    if (FindWindowA(target.windowClass.c_str(), nullptr)) {
      elapsed = Now() - start;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      std::printf("  %s exited with %lu before its window appeared\n", target.label.c_str(), code);
      break;
    }
    if (Now() - start > kWindowDeadlineMs) {
      std::printf("  %s: no window after %lu ms\n", target.label.c_str(), kWindowDeadlineMs);
      break;
    }
    Sleep(1);
  }
  EndRun(process, target.windowClass);
  return elapsed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::printf("usage: launch_timer ROUNDS LABEL CLASS COMMAND_LINE [LABEL CLASS COMMAND_LINE ...]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<Target> targets;
  for (int i = 2; i + 2 < argc; i += 3) targets.push_back({argv[i], argv[i + 1], argv[i + 2], {}});
  timeBeginPeriod(1);

  for (const Target& target : targets) {
    const double warmUp = TimeOneRun(target);
    std::printf("warm-up %-8s %8.1f ms\n", target.label.c_str(), warmUp);
  }
  for (int round = 1; round <= rounds; ++round) {
    // Every other round runs the programs in reverse order, so neither always follows the other.
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[round % 2 ? i : targets.size() - 1 - i];
      const double millis = TimeOneRun(target);
      std::printf("round %2d %-8s %8.1f ms\n", round, target.label.c_str(), millis);
      std::fflush(stdout);
      if (millis < 0) return 1;
      target.millis.push_back(millis);
    }
  }
  timeEndPeriod(1);

  const double reference = Median(targets.back().millis);
  std::printf("\n%-8s %10s %10s %10s %8s\n", "program", "median ms", "min ms", "max ms", "ratio");
  for (const Target& target : targets) {
    const double median = Median(target.millis);
    const auto [low, high] = std::minmax_element(target.millis.begin(), target.millis.end());
    std::printf("%-8s %10.1f %10.1f %10.1f %8.2f\n", target.label.c_str(), median, *low, *high,
                reference > 0 ? median / reference : 0.0);
  }
  return 0;
}
