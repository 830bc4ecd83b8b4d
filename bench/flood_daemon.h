#pragma once
// The stand-in daemon as the benchmark's own readers start it: with the program's pipes and command line,
// its exit event, and the child's ends of the pipes closed, so that its output ends when it does.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "daemon_launch.h"
#include "daemon_pipes.h"
#include "unique_handle.h"

namespace bench {

struct FloodDaemon {
  corvix::win::UniqueHandle exitEvent;
  corvix::win::UniqueHandle process;
  corvix::DaemonPipes pipes;  // only outputRead and inputWrite are left open
};

// Nothing when it cannot start; the reason is printed.
inline std::optional<FloodDaemon> StartFloodDaemon(const std::string& daemonExe, const std::string& configFolder,
                                                   const std::string& configFile, const char* exitEventName) {
  FloodDaemon daemon;
  daemon.exitEvent.reset(CreateEventA(nullptr, TRUE, FALSE, exitEventName));
  if (!daemon.exitEvent || !corvix::CreateDaemonPipes(daemon.pipes, true, corvix::PipeMessages{1213})) {
    std::printf("cannot create the event or the pipes\n");
    return std::nullopt;
  }
  STARTUPINFOA startup = corvix::DaemonStartupInfo(daemon.pipes);
  std::string commandLine = corvix::ComposeDaemonCommandLine(false, exitEventName, configFile, "");
  PROCESS_INFORMATION process = {};
  if (!corvix::CreateProcessWithStdHandles(daemonExe.c_str(), commandLine.data(),
                                           NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW, configFolder.c_str(), startup,
                                           process)) {
    std::printf("cannot start %s (error %lu)\n", daemonExe.c_str(), GetLastError());
    return std::nullopt;
  }
  daemon.process.reset(process.hProcess);
  CloseHandle(process.hThread);
  daemon.pipes.outputWrite.close();
  daemon.pipes.inputRead.close();
  daemon.pipes.errorWrite.close();
  return daemon;
}

}  // namespace bench
