/*
 * Asks for a user name and password in a modal dialog and hands them to WriteProxyAuthFile. The
 * file's path travels as the dialog's creation parameter, waits in DWLP_USER and is read back on
 * OK. The outcome travels as the EndDialog code: IDOK stands for a completed write, so a closed
 * prompt, a failed write and a dialog that could not be created all reach the caller as false.
 */
#include "proxy_auth_dialog.h"

#include <windows.h>

#include <array>

#include "globals.h"
#include "messages.h"
#include "proxy_auth_file.h"
#include "proxy_resource_ids.h"
#include "proxy_settings.h"

namespace corvix {

namespace {

using Credential = std::array<char, kProxyCredentialCapacity + 1>;

// Reads one field into `buffer`; the caller wipes it.
std::string_view ReadCredential(HWND dialog, int id, Credential& buffer) {
  const UINT length = GetDlgItemTextA(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
  return std::string_view(buffer.data(), length);
}

// Shrinks the edits' own copies before the dialog goes.
void ClearCredentials(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_PROXY_AUTH_USER, "");
  SetDlgItemTextA(dialog, IDC_PROXY_AUTH_PASSWORD, "");
}

void OnOk(HWND dialog) {
  const auto& authFile = *reinterpret_cast<const std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
  Credential user = {};
  Credential password = {};
  // Both views point into the two arrays, so the arrays can be wiped only after the write; the
  // wipe runs whether it succeeded or not.
  const bool written = WriteProxyAuthFile(authFile, ReadCredential(dialog, IDC_PROXY_AUTH_USER, user),
                                          ReadCredential(dialog, IDC_PROXY_AUTH_PASSWORD, password));
  SecureZeroMemory(user.data(), user.size());
  SecureZeroMemory(password.data(), password.size());
  ClearCredentials(dialog);
  if (!written) ShowMessageById(1609, {authFile});
  EndDialog(dialog, written ? IDOK : IDABORT);
}

void OnInitDialog(HWND dialog, LPARAM authFile) {
  // Stores the address of the caller's string, not a copy. It stays valid because
  // PromptProxyCredentials does not return before the dialog has ended.
  SetWindowLongPtrA(dialog, DWLP_USER, authFile);
  // The Credential array is one char longer than this limit, which leaves room for the terminator
  // GetDlgItemTextA adds.
  SendDlgItemMessageA(dialog, IDC_PROXY_AUTH_USER, EM_LIMITTEXT, kProxyCredentialCapacity, 0);
  SendDlgItemMessageA(dialog, IDC_PROXY_AUTH_PASSWORD, EM_LIMITTEXT, kProxyCredentialCapacity, 0);
  SetDlgItemTextA(dialog, IDC_PROXY_AUTH_USER, "");
  SetDlgItemTextA(dialog, IDC_PROXY_AUTH_PASSWORD, "");
  // No owner window: make sure the user sees the prompt the connection waits for.
  SetForegroundWindow(dialog);
}

INT_PTR CALLBACK ProxyAuthDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, lParam);
      return TRUE;
    case WM_COMMAND:
      // Escape (IDCANCEL) does nothing: the prompt has no Cancel.
      if (LOWORD(wParam) == IDOK) OnOk(dialog);
      return TRUE;
    case WM_CLOSE:
      ClearCredentials(dialog);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool PromptProxyCredentials(const std::string& authFile) {
  return DialogBoxParamA(static_cast<HINSTANCE>(TheSettings().hInstance), MAKEINTRESOURCEA(IDD_PROXY_AUTH), nullptr,
                  ProxyAuthDialogProc, reinterpret_cast<LPARAM>(&authFile)) == IDOK;
}

}  // namespace corvix
