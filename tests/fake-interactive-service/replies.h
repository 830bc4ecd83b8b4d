#pragma once
// The service's replies, formatted as the daemon's interactive service formats them.
#include <windows.h>

#include <string>

namespace fake_service {

// The failure codes of the service's own.
constexpr DWORD kDaemonExited = 0x20000000;
constexpr DWORD kStartupData = 0x20000001;

// "0x00000000\n0x<pid>\nProcess ID".
std::wstring ProcessIdReply(DWORD processId);

// "0x<code>\r\n<function or message>\r\n<the system's text for the code>": the service lets FormatMessage
// put the three lines together, and it makes each LF a CR LF. Its own codes have no system text.
std::wstring ErrorReply(DWORD code, const std::wstring& function);

// The refusal of a configuration outside the service's folder, for a user outside its administrators'
// group.
std::wstring ConfigLocationRefusal(const std::wstring& folder, const std::wstring& options);

// The second message, when the daemon it started ended with a code other than 0.
std::wstring DaemonExitReply(DWORD exitCode);

}  // namespace fake_service
