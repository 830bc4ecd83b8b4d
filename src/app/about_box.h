/*
 * Declares the modal about box and the version text it shows.
 */
#pragma once
#include <windows.h>

namespace corvix {

inline constexpr const char* kProgramVersion = "1.0.3";

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowAboutBox();

}  // namespace corvix
