#include "version_probe_win.h"

#include <windows.h>

#include <string>

#include "daemon_pipes.h"
#include "globals.h"
#include "messages.h"
#include "read_daemon_line.h"
#include "sign_in.h"
#include "text.h"
#include "unique_handle.h"
#include "version_probe.h"

namespace corvix {

using win::UniqueHandle;

namespace {

void RecordVersion(const DaemonVersion& version) {
  ConnectionTable& table = TheTable();
  table.older_daemon = version.older ? 1 : 0;
  table.connected_marker = CutText(version.connectedMarker, 99);
}

// The fixed event of an older daemon held by another account means such a daemon runs as a service.
bool CreateFixedExitEvent(UniqueHandle& event, bool& heldByService) {
  heldByService = false;
  event.reset(CreateEventA(nullptr, TRUE, FALSE, "openvpn_exit"));
  if (event) return true;
  if (GetLastError() == ERROR_ACCESS_DENIED) {
    heldByService = true;
    return true;
  }
  ShowMessageById(1239);
  return false;
}

}  // namespace

bool ProbeDaemonVersion() {
  UniqueHandle fixedEvent;
  bool heldByService = false;
  if (!CreateFixedExitEvent(fixedEvent, heldByService)) return false;
  if (heldByService) {
    RecordVersion({true, std::string(kMarkerArpFlush)});
    return true;
  }
  const std::string exePath = TheSettings().exe_path;
  std::string commandLine = "openvpn --version";
  const std::string folder = ProbeWorkingFolder(exePath);

  DaemonPipes pipes;
  if (!CreateDaemonPipes(pipes, false, PipeMessages{1240})) return false;

  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = pipes.inputRead.get();
  startup.hStdOutput = pipes.outputWrite.get();
  startup.hStdError = pipes.outputWrite.get();
  PROCESS_INFORMATION process = {};
  if (!CreateProcessWithStdHandles(exePath.c_str(), commandLine.data(), CREATE_NEW_CONSOLE, folder.c_str(), startup,
                                   process)) {
    ShowMessageById(1217, {exePath, commandLine, folder});
    return false;
  }
  UniqueHandle daemonProcess(process.hProcess);
  UniqueHandle daemonThread(process.hThread);
  TheTable().connected_marker = std::string(kMarkerArpFlush);

  // Our copies of the child's ends go before the read: a daemon that exits without a word must end
  // the read with a closed pipe instead of leaving it waiting for ever.
  if (!daemonThread.close() || !pipes.outputWrite.close() || !pipes.inputRead.close()) {
    ShowMessageById(1218);
    return false;
  }
  DaemonLineBuffer buffer;
  std::string line;
  if (ReadDaemonLine(pipes.outputRead.get(), buffer, line, nullptr) != ReadResult::Line) return false;
  RecordVersion(DecideDaemonVersion(line));
  TheTable().answer_limit = AnswerLimitFromVersion(line);
  if (!fixedEvent.close()) {
    ShowMessageById(1218);
    return false;
  }
  return true;
}

}  // namespace corvix
