#pragma once
// The vendor's web page, opened by the banner and the Buy entry of the tray menu.
#include <windows.h>

namespace corvix {

inline constexpr UINT kVendorPageTextId = 1902;

// The shell's open call; tests put a recorder in its place so that no browser starts.
using ShellOpenFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                                             INT show);

// Replaces the open call; returns the one that was in place.
ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function);

// Opens catalogue text 1902 with the verb "open"; a failure is not reported.
void OpenVendorPage();

}  // namespace corvix
