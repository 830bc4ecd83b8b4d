#include "daemon_start.h"

namespace fake_service {

bool StartDaemon(const std::wstring& daemonPath, const std::wstring& folder, const std::wstring& options,
                 StartedDaemon& daemon) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  UniqueHandle output(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!output) return false;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return false;
  UniqueHandle inputRead(readEnd);
  UniqueHandle inputWrite(writeEnd);
  if (!SetHandleInformation(inputWrite.get(), HANDLE_FLAG_INHERIT, 0)) return false;

  std::wstring commandLine = L"openvpn " + options + L" --msg-channel 0";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead.get();
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(daemonPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  daemon.process = UniqueHandle(process.hProcess);
  daemon.id = process.dwProcessId;
  daemon.input = std::move(inputWrite);
  return true;
}

void WriteInput(const StartedDaemon& daemon, const std::string& text) {
  DWORD written = 0;
  if (!text.empty()) WriteFile(daemon.input.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace fake_service
