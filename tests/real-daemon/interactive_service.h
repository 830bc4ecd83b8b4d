#pragma once
// The daemon's interactive service in the tier's prefix (installed there by scripts/test-real-daemon.sh):
// pointed at a folder and started, stopped, and the parentage of the daemons it starts.
#include <windows.h>

#include <string>

namespace e2e {

inline constexpr const char* kInteractiveServiceName = "OpenVPNServiceInteractive";
inline constexpr const wchar_t* kInteractiveServicePipe = L"\\\\.\\pipe\\openvpn\\service";

// Makes `folder` the daemon's installation (HKLM\SOFTWARE\OpenVPN's default value: the service runs
// bin\openvpn.exe and accepts configurations of config\) and the service's program its bin\openvpnserv.exe,
// then starts the service afresh, since it reads its settings only when it starts, and waits until its pipe
// takes clients. False, with `error` set, when it cannot.
bool StartInteractiveService(const std::string& folder, std::string& error);

// Stops the service (ending the daemons it started) and waits until its pipe has gone; true when it is
// stopped. A service that was not running is left so.
bool StopInteractiveService();

bool InteractiveServicePipeExists();

// The process id of the parent of `processId`, and a process's program file name ("openvpnserv.exe");
// 0 and "" when there is no such process.
DWORD ParentProcessId(DWORD processId);
std::string ProcessName(DWORD processId);

}  // namespace e2e
