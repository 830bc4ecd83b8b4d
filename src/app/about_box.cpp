/*
 * Runs the about box as a modal dialog. ShowAboutBox returns once AboutDialogProc ends the dialog,
 * on OK or on close. The icons and version text are set during initialisation, before the box
 * appears.
 */
#include "about_box.h"

#include <string>

#include "globals.h"
#include "messages.h"
#include "resource_ids.h"
#include "shared_icon.h"

namespace corvix {

namespace {

void OnInitAbout(HWND dialog) {
  const auto module = static_cast<HINSTANCE>(TheSettings().hInstance);
  win::SetWindowIcons(dialog, module, IDI_PROGRAM);
  const std::string version = FormatCatalogueText(102, {std::string(kProgramVersion)}, 1000);
  SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, version.c_str());
}

}  // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitAbout(dialog);
      // FALSE tells the system not to set the default keyboard focus.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return FALSE;
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void ShowAboutBox() {
  // No owner is passed, so no other window is disabled meanwhile.
  DialogBoxParamA(static_cast<HINSTANCE>(TheSettings().hInstance), MAKEINTRESOURCEA(IDD_ABOUT), nullptr,
                  AboutDialogProc, 0);
}

}  // namespace corvix
