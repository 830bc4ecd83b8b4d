#pragma once
// A dialog's font at the DPI its window moved to. The dialog manager makes the font once, for the DPI the
// dialog was created at, and gives it to every control; after a move to a display of another DPI the
// controls need the same font made again for that DPI. The dialog keeps its own font as the pattern, and
// the font made for another DPI lives in a window property until the next move or the window's end.
#include <windows.h>

#include "gdi_object.h"

namespace corvix::win {

namespace dialog_font_detail {

inline constexpr const char* kFontProperty = "CorvixDialogFont";
inline constexpr const char* kCreationDpiProperty = "CorvixDialogFontDpi";

}  // namespace dialog_font_detail

// At WM_INITDIALOG: the DPI the dialog's font was made for.
inline void RememberDialogFontDpi(HWND dialog, UINT dpi) {
  SetPropA(dialog, dialog_font_detail::kCreationDpiProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(dpi)));
}

// Gives every control of `dialog` except `keepId` (a control with a font of its own) the dialog's font made
// for `dpi`; at the DPI the dialog was created at, the dialog's own font again.
inline void ApplyDialogFontForDpi(HWND dialog, UINT dpi, int keepId) {
  const auto pattern = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  const auto creationDpi =
      static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropA(dialog, dialog_font_detail::kCreationDpiProperty)));
  if (!pattern || creationDpi == 0) return;
  GdiObject<HFONT> made;
  if (dpi != creationDpi) {
    LOGFONTA description = {};
    if (!GetObjectA(pattern, sizeof description, &description)) return;
    description.lfHeight = MulDiv(description.lfHeight, static_cast<int>(dpi), static_cast<int>(creationDpi));
    description.lfWidth = MulDiv(description.lfWidth, static_cast<int>(dpi), static_cast<int>(creationDpi));
    made.reset(CreateFontIndirectA(&description));
    if (!made) return;
  }
  // The font of the previous DPI goes at the end, once no control uses it any more.
  const GdiObject<HFONT> previous(static_cast<HFONT>(RemovePropA(dialog, dialog_font_detail::kFontProperty)));
  HFONT font = pattern;
  if (made && SetPropA(dialog, dialog_font_detail::kFontProperty, made.get())) font = made.release();
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) != keepId) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

// At WM_DESTROY: the font made for another DPI goes with the window.
inline void ReleaseDialogFont(HWND dialog) {
  const GdiObject<HFONT> made(static_cast<HFONT>(RemovePropA(dialog, dialog_font_detail::kFontProperty)));
  RemovePropA(dialog, dialog_font_detail::kCreationDpiProperty);
}

}  // namespace corvix::win
