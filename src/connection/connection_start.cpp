#include "connection_start.h"

#include <windows.h>

#include <fstream>
#include <string>

#include "connection_hooks.h"
#include "daemon_launch.h"
#include "daemon_pipes.h"
#include "globals.h"
#include "messages.h"
#include "status_window.h"
#include "text.h"
#include "unique_handle.h"

namespace corvix {

using win::UniqueHandle;

namespace {

bool AnotherConnectionBlocksOlderDaemon() {
  if (TheTable().older_daemon.load() != 1) return false;
  const int disconnected = CountConnectionsInState(TheTable(), ConnectionState::Disconnected);
  const int disconnecting = CountConnectionsInState(TheTable(), ConnectionState::Disconnecting);
  return disconnected + disconnecting != TheTable().count.load();
}

bool ConfirmLogOption(int index) {
  if (!ConfigHasOption(index, "log ") && !ConfigHasOption(index, "log-append ")) return true;
  const std::string text = LoadMessageText(1250);
  return MessageBoxA(nullptr, text.c_str(), kProgramTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool CreateExitEvent(int index, UniqueHandle& event) {
  ConnectionRecord& record = TheTable().records[index];
  const bool older = TheTable().older_daemon.load() == 1;
  record.exit_event = nullptr;
  record.exit_event_name = CutText(ExitEventName(index, older), 49);
  event.reset(CreateEventA(nullptr, TRUE, FALSE, record.exit_event_name.c_str()));
  if (event) return true;
  if (older && GetLastError() == ERROR_ACCESS_DENIED) {
    ShowMessageById(1204);
  } else {
    ShowMessageById(1205, {record.exit_event_name});
  }
  return false;
}

bool PriorityClassFromSetting(DWORD& priorityClass) {
  const auto found = PriorityClassFromName(TheSettings().priority_string);
  if (!found) {
    ShowMessageById(1206, {TheSettings().priority_string});
    return false;
  }
  priorityClass = *found;
  return true;
}

bool CheckAppendFlag() {
  const char flag = FirstChar(TheSettings().append_string);
  if (flag == '0' || flag == '1') return true;
  ShowMessageById(1207, {TheSettings().append_string});
  return false;
}

// Everything after the exit event exists; on failure the caller's handles close the event and pipes.
bool LaunchDaemon(int index, UniqueHandle& exitEvent) {
  ConnectionRecord& record = TheTable().records[index];
  DWORD priorityClass = 0;
  if (!PriorityClassFromSetting(priorityClass) || !CheckAppendFlag()) return false;
  const std::string proxyArguments = CutText(ComposeProxyArguments(index), 99);
  std::string commandLine = ComposeDaemonCommandLine(TheTable().older_daemon.load() == 1, record.exit_event_name,
                                                     record.config_file, proxyArguments);
  DaemonPipes pipes;
  if (!CreateDaemonPipes(pipes, true, PipeMessages{1213})) return false;
  STARTUPINFOA startup = DaemonStartupInfo(pipes);
  RunPreConnectScript(index);

  const std::string& exePath = TheSettings().exe_path;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessWithStdHandles(exePath.c_str(), commandLine.data(), priorityClass | CREATE_NO_WINDOW,
                                   record.config_dir.c_str(), startup, process)) {
    ShowMessageById(1217, {exePath, commandLine, record.config_dir});
    return false;
  }
  UniqueHandle daemonProcess(process.hProcess);
  UniqueHandle daemonThread(process.hThread);
  Sleep(250);
  if (!daemonThread.close() || !pipes.outputWrite.close() || !pipes.inputRead.close() || !pipes.errorWrite.close()) {
    ShowMessageById(1218);
    exitEvent.reset();
    record.exit_event = nullptr;
    daemonProcess.release();  // the daemon keeps running; nothing watches it any more
    return false;
  }
  record.stdin_write = pipes.inputWrite.release();
  record.stdout_read = pipes.outputRead.release();
  if (HANDLE previous = record.process.exchange(daemonProcess.release())) CloseHandle(previous);
  record.exit_event = exitEvent.get();
  if (!StartStatusWindowThread(index)) {
    ShowMessageById(1219);
    record.exit_event = nullptr;
    CloseHandle(record.stdin_write.exchange(nullptr));
    CloseHandle(record.stdout_read.exchange(nullptr));
    return false;
  }
  exitEvent.release();  // now owned by the record; the output monitor closes it
  return true;
}

}  // namespace

bool ConfigHasOption(int index, const char* option) {
  const ConnectionRecord& record = TheTable().records[index];
  std::string path = record.config_dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  path = CutText(path + record.config_file, 259);
  std::ifstream file(path);
  if (!file) {
    ShowMessageById(1514, {path});
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (LineHasOption(line, option)) return true;
  }
  return false;
}

bool StartConnection(int index) {
  if (index < 0 || index >= static_cast<int>(kMaxConnections)) return false;
  if (AnotherConnectionBlocksOlderDaemon()) {
    ShowMessageById(1203);
    return false;
  }
  ConnectionRecord& record = TheTable().records[index];
  // A record whose daemon still runs is not started twice (start-up may ask for record 0 twice).
  if (record.exit_event.load() != nullptr) return false;
  if (!ConfirmLogOption(index)) return false;
  record.auth_failed = 0;
  record.ip.Set(std::string());
  UniqueHandle exitEvent;
  if (!CreateExitEvent(index, exitEvent)) return false;
  if (LaunchDaemon(index, exitEvent)) return true;
  DeleteProxyAuthFile();  // no daemon will read the credentials
  return false;
}

bool StartAutoConnections() {
  const int count = TheTable().count.load();
  for (int i = 0; i < count; ++i) {
    if (TheTable().records[i].auto_connect.load() != 0) StartConnection(i);
  }
  return true;
}

}  // namespace corvix
