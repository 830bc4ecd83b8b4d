// The daemon-to-log path alone, without any window: starts the daemon with the program's own pipe and
// process code, reads its output with the program's line reader and writes every line to a log file the
// way a connection does. Reports lines per second from the pipes' creation until the last expected line
// is in the file (and from the first line on, which leaves out the daemon's start), then tells the daemon
// to exit.
//
//   pipe_log DAEMON_EXE CONFIG_FOLDER CONFIG_FILE LOG_FILE EXPECTED_LINES
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "daemon_launch.h"
#include "daemon_pipes.h"
#include "flood_daemon.h"
#include "log_file.h"
#include "read_daemon_line.h"
#include "unique_handle.h"

namespace {

using corvix::win::UniqueHandle;

constexpr const char* kExitEventName = "corvix_bench_pipe_log_exit";

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Milliseconds(const FILETIME& time) {
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
         10000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::printf("usage: pipe_log DAEMON_EXE CONFIG_FOLDER CONFIG_FILE LOG_FILE EXPECTED_LINES\n");
    return 2;
  }
  const std::string daemonExe = argv[1];
  const std::string configFolder = argv[2];
  const std::string configFile = argv[3];
  const std::string logPath = argv[4];
  const long expected = std::atol(argv[5]);

  const double start = Now();
  std::optional<bench::FloodDaemon> daemon =
      bench::StartFloodDaemon(daemonExe, configFolder, configFile, kExitEventName);
  if (!daemon) return 1;

  corvix::LogFile log;
  if (!log.Open(logPath, false)) {
    std::printf("cannot open %s\n", logPath.c_str());
    return 1;
  }
  corvix::DaemonLineBuffer buffer;
  std::string line;
  long lines = 0;
  double firstLine = 0;
  double finish = 0;
  while (corvix::ReadDaemonLine(daemon->pipes.outputRead.get(), buffer, line, nullptr) == corvix::ReadResult::Line) {
    if (line.empty()) continue;
    log.WriteLine(line);
    if (firstLine == 0) firstLine = Now();
    if (++lines == expected) {
      finish = Now();
      SetEvent(daemon->exitEvent.get());
    }
  }
  log.Close();
  WaitForSingleObject(daemon->process.get(), 10000);
  if (finish == 0) {
    std::printf("only %ld of %ld lines arrived\n", lines, expected);
    return 1;
  }
  const double seconds = finish - start;
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  std::printf("pipe_log: %ld lines in %.3f s = %.0f lines/s (first line after %.0f ms; %.0f lines/s from then)\n",
              expected, seconds, expected / seconds, (firstLine - start) * 1000, expected / (finish - firstLine));
  std::printf("CPU of the reading thread: %.0f ms\n", Milliseconds(kernel) + Milliseconds(user));
  return 0;
}
