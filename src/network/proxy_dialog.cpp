/*
 * Shows the stored proxy settings in a modal dialog and saves them back on OK. Opening fills the
 * controls from a snapshot; each click on a source or type button first settles which buttons are
 * checked and then enables or disables the fields by the rule in ProxyDialogEnablingFor. OK
 * validates the controls' contents, stores them and closes; Cancel and closing the window store
 * nothing. The controls hold the edits in progress, and the only state kept outside them is the
 * open dialog's handle.
 */
#include "proxy_dialog.h"

#include <windows.h>

#include <string>

#include "globals.h"
#include "messages.h"
#include "proxy_dialog_rules.h"
#include "proxy_resource_ids.h"
#include "proxy_settings_store.h"
#include "resource_ids.h"
#include "shared_icon.h"

namespace corvix {

namespace {

// Only the main window's thread opens the dialog.
HWND g_openDialog = nullptr;

HINSTANCE Instance() { return static_cast<HINSTANCE>(TheSettings().hInstance); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Reads at most `capacity` characters; longer text is cut. The extra char is for the terminator,
// and the returned count, which leaves it out, trims the string: with a capacity of 5, "8080" is
// read into 6 chars and resized to 4. An empty control gives an empty string.
std::string ItemText(HWND dialog, int id, std::size_t capacity) {
  std::string text(capacity + 1, '\0');
  text.resize(GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(capacity + 1)));
  return text;
}

void Enable(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (const int id : ids) EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Reads the HTTP button's state as an input to the rule, so the type buttons must already show the
// new choice when this runs.
void ApplyProxyDialogEnabling(HWND dialog, ProxyDialogClick click) {
  const ProxyDialogEnabling enabling = ProxyDialogEnablingFor(click, Checked(dialog, IDC_PROXY_HTTP));
  // Without a value here, the type buttons stay enabled or disabled as they were.
  if (enabling.typeButtons) Enable(dialog, {IDC_PROXY_HTTP, IDC_PROXY_SOCKS}, *enabling.typeButtons);
  Enable(dialog, {IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_HTTP_PORT, IDC_PROXY_HTTP_ADDRESS_LABEL, IDC_PROXY_HTTP_PORT_LABEL},
         enabling.httpFields);
  Enable(dialog, {IDC_PROXY_HTTP_PROMPT}, enabling.httpPrompt);
  Enable(dialog,
         {IDC_PROXY_SOCKS_ADDRESS, IDC_PROXY_SOCKS_PORT, IDC_PROXY_SOCKS_ADDRESS_LABEL, IDC_PROXY_SOCKS_PORT_LABEL},
         enabling.socksFields);
}

// The buttons that run the enabling rule; nothing for other controls.
std::optional<ProxyDialogClick> ClickOf(int id) {
  switch (id) {
    case IDC_PROXY_USE_CONFIG:
      return ProxyDialogClick::ConfigFile;
    case IDC_PROXY_USE_SYSTEM:
      return ProxyDialogClick::System;
    case IDC_PROXY_USE_MANUAL:
      return ProxyDialogClick::Manual;
    case IDC_PROXY_HTTP:
      return ProxyDialogClick::Http;
    case IDC_PROXY_SOCKS:
      return ProxyDialogClick::Socks;
    default:
      return std::nullopt;
  }
}

// The type buttons share their group with the fields between them, so their exclusion is made here
// rather than left to the buttons' own group walk.
void SelectRadioButton(HWND dialog, int id) {
  if (id == IDC_PROXY_HTTP || id == IDC_PROXY_SOCKS) {
    Check(dialog, IDC_PROXY_HTTP, id == IDC_PROXY_HTTP);
    Check(dialog, IDC_PROXY_SOCKS, id == IDC_PROXY_SOCKS);
  } else {
    // Clears every button whose id lies from IDC_PROXY_USE_CONFIG to IDC_PROXY_USE_MANUAL and
    // checks `id`, so the ids of the three source buttons must stay together in that range, with
    // no other button's id among them.
    CheckRadioButton(dialog, IDC_PROXY_USE_CONFIG, IDC_PROXY_USE_MANUAL, id);
  }
}

void SetIcons(HWND dialog) { win::SetWindowIcons(dialog, Instance(), IDI_PROGRAM); }

void FillDialog(HWND dialog) {
  const ProxySettings settings = ProxySettingsSnapshot();
  // The type comes before the source because the enabling step below reads the HTTP button. Any
  // stored type other than kProxySocks shows as HTTP.
  Check(dialog, IDC_PROXY_HTTP, settings.proxy_type != kProxySocks);
  Check(dialog, IDC_PROXY_SOCKS, settings.proxy_type == kProxySocks);
  // A source stored as 3 selects no button and leaves every control enabled.
  const int sourceButton = settings.proxy_source == kProxyConfigFile         ? IDC_PROXY_USE_CONFIG
                           : settings.proxy_source == kProxyInternetExplorer ? IDC_PROXY_USE_SYSTEM
                           : settings.proxy_source == kProxyManual           ? IDC_PROXY_USE_MANUAL
                                                                             : 0;
  if (sourceButton != 0) {
    CheckRadioButton(dialog, IDC_PROXY_USE_CONFIG, IDC_PROXY_USE_MANUAL, sourceButton);
    // ClickOf has a value for each of the three source buttons, and sourceButton is one of them
    // here, so the optional can be dereferenced.
    ApplyProxyDialogEnabling(dialog, *ClickOf(sourceButton));
  }
  SetDlgItemTextA(dialog, IDC_PROXY_HTTP_ADDRESS, settings.proxy_http_address.c_str());
  SetDlgItemTextA(dialog, IDC_PROXY_HTTP_PORT, settings.proxy_http_port.c_str());
  SetDlgItemTextA(dialog, IDC_PROXY_SOCKS_ADDRESS, settings.proxy_socks_address.c_str());
  SetDlgItemTextA(dialog, IDC_PROXY_SOCKS_PORT, settings.proxy_socks_port.c_str());
  if (settings.proxy_http_auth == 1) Check(dialog, IDC_PROXY_HTTP_PROMPT, true);
}

void OnInitDialog(HWND dialog) {
  // Set from inside the dialog because DialogBoxParamA returns only once it has closed, too late
  // for a second request to find the window.
  g_openDialog = dialog;
  SetIcons(dialog);
  // These limits bind what the user types, not text set by the program, so FillDialog can still
  // put a longer stored value into an edit.
  SendDlgItemMessageA(dialog, IDC_PROXY_HTTP_PORT, EM_LIMITTEXT, kProxyPortCapacity, 0);
  SendDlgItemMessageA(dialog, IDC_PROXY_SOCKS_PORT, EM_LIMITTEXT, kProxyPortCapacity, 0);
  // A longer address would be cut when it is read back: it cannot be typed.
  SendDlgItemMessageA(dialog, IDC_PROXY_HTTP_ADDRESS, EM_LIMITTEXT, kProxyAddressCapacity, 0);
  SendDlgItemMessageA(dialog, IDC_PROXY_SOCKS_ADDRESS, EM_LIMITTEXT, kProxyAddressCapacity, 0);
  FillDialog(dialog);
}

// Checks the controls as they stand, before anything is stored. ValidateProxyFields returns the id
// of the message to show, or nothing when the fields are acceptable.
bool ValidateProxySettings(HWND dialog) {
  ProxyDialogFields fields;
  fields.manualSelected = Checked(dialog, IDC_PROXY_USE_MANUAL);
  fields.httpSelected = Checked(dialog, IDC_PROXY_HTTP);
  fields.httpAddress = ItemText(dialog, IDC_PROXY_HTTP_ADDRESS, kProxyAddressCapacity);
  fields.httpPort = ItemText(dialog, IDC_PROXY_HTTP_PORT, kProxyAddressCapacity);
  fields.socksAddress = ItemText(dialog, IDC_PROXY_SOCKS_ADDRESS, kProxyAddressCapacity);
  fields.socksPort = ItemText(dialog, IDC_PROXY_SOCKS_PORT, kProxyAddressCapacity);
  const std::optional<unsigned> problem = ValidateProxyFields(fields);
  if (problem) ShowMessageById(*problem);
  return !problem;
}

void SaveProxySettings(HWND dialog) {
  // Starts from the stored settings so that what the dialog does not show survives. With no source
  // button checked, as for a stored source of 3, none of the three lines below applies and the
  // source stays 3.
  ProxySettings settings = ProxySettingsSnapshot();
  if (Checked(dialog, IDC_PROXY_USE_CONFIG)) settings.proxy_source = kProxyConfigFile;
  if (Checked(dialog, IDC_PROXY_USE_SYSTEM)) settings.proxy_source = kProxyInternetExplorer;
  if (Checked(dialog, IDC_PROXY_USE_MANUAL)) settings.proxy_source = kProxyManual;
  settings.proxy_http_address = ItemText(dialog, IDC_PROXY_HTTP_ADDRESS, kProxyAddressCapacity);
  settings.proxy_http_port = ItemText(dialog, IDC_PROXY_HTTP_PORT, kProxyPortCapacity);
  settings.proxy_socks_address = ItemText(dialog, IDC_PROXY_SOCKS_ADDRESS, kProxyAddressCapacity);
  settings.proxy_socks_port = ItemText(dialog, IDC_PROXY_SOCKS_PORT, kProxyPortCapacity);
  settings.proxy_type = Checked(dialog, IDC_PROXY_HTTP) ? kProxyHttp : kProxySocks;
  settings.proxy_http_auth = Checked(dialog, IDC_PROXY_HTTP_PROMPT) ? 1 : 0;
  StoreProxySettings(settings);
}

void OnCommand(HWND dialog, int id, int notification) {
  if (id == IDOK) {
    // A failed check leaves the dialog open with the user's input intact.
    if (!ValidateProxySettings(dialog)) return;
    SaveProxySettings(dialog);
    EndDialog(dialog, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
  } else if (notification == BN_CLICKED) {
    if (const auto click = ClickOf(id)) {
      // Selection goes first: ApplyProxyDialogEnabling looks at the HTTP button and would
      // otherwise work from the previous type.
      SelectRadioButton(dialog, id);
      ApplyProxyDialogEnabling(dialog, *click);
    }
  }
}

INT_PTR CALLBACK ProxySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowProxySettingsDialog() {
  // With no owner window nothing else is disabled, and the modal loop keeps dispatching this
  // thread's messages, so a second request can arrive while the first call is still running.
  if (g_openDialog) {
    SetForegroundWindow(g_openDialog);
    return;
  }
  DialogBoxParamA(Instance(), MAKEINTRESOURCEA(IDD_PROXY_SETTINGS), nullptr, ProxySettingsDialogProc, 0);
  // Reached when the dialog has ended. A handle left here would make each later request try to
  // raise a destroyed window and return without opening a new one.
  g_openDialog = nullptr;
}

}  // namespace corvix
