#pragma once
#include <windows.h>

namespace corvix {

inline constexpr const char* kMainWindowClass = "Quenta-GUI";
inline constexpr const char* kMainWindowTitle = "OpenVPN";

// The packed version of a system library (major in the low, minor in the high 16 bits); 0 when unknown.
DWORD GetDllVersion(const char* libraryName);

// Start-up checks, the hidden main window and the message loop.
int RunWinMain(HINSTANCE instance);

}  // namespace corvix
