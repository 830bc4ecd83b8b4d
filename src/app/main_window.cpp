#include "main_window.h"

#include <string>

#include "about_box.h"
#include "auto_run.h"
#include "connection_start.h"
#include "connection_stop.h"
#include "controller.h"
#include "globals.h"
#include "launch_programs.h"
#include "layer_wiring.h"
#include "messages.h"
#include "owner_drawn_entries.h"
#include "proxy_dialog.h"
#include "remote_control.h"
#include "run_threads.h"
#include "saved_password_menu.h"
#include "saved_secrets.h"
#include "service_control.h"
#include "settings_store.h"
#include "status_window.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "update_routing.h"
#include "vendor_page.h"

namespace corvix {

namespace {

// A service start being polled stops at once; a script it runs keeps it at most this long.
constexpr DWORD kServiceEndWaitMs = 5000;

UINT g_taskbarCreatedMessage = 0;
bool g_taskbarCreatedAllowed = false;

// An elevated program gets no message from a lower integrity level that it does not let through: not the
// shell's "TaskbarCreated" broadcast (the tray icon would be lost when Explorer restarts), nor a caller's
// "--command" request. Older systems (and Wine) may not offer the filter; then nothing filters either.
bool AllowThroughFilter(HWND window, UINT message) {
  using FilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
  const auto filter = reinterpret_cast<FilterFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "ChangeWindowMessageFilterEx")));
  return filter && filter(window, message, kAllow, nullptr) != FALSE;
}

// Only entries of configurations found: the ones past them are empty or left
// from an earlier scan.
bool InRange(unsigned id, unsigned first) {
  return id >= first && id < first + static_cast<unsigned>(TheTable().count.load());
}

void ToggleAutoConnect() {
  TController& controller = TheController();
  controller.FAutoConnect = !controller.FAutoConnect;
  TheSettings().enable_auto_connect.assign(1, controller.FAutoConnect ? '1' : '0');
  WriteSetting("enable_auto_connect", TheSettings().enable_auto_connect);
  // The menus are rebuilt only while nothing is connected: the mark follows the switch at once.
  SetMainMenuCheck(228, controller.FAutoConnect);
}

void ShowStatusWindow(int index) {
  ShowWindow(static_cast<HWND>(TheTable().records[index].status_window.load()), SW_SHOW);
}

void OnCommand(HWND window, unsigned id) {
  if (InRange(id, 300)) {
    StartConnection(static_cast<int>(id - 300));
  } else if (InRange(id, 400)) {
    StopConnection(static_cast<int>(id - 400));
  } else if (InRange(id, 500)) {
    ShowStatusWindow(static_cast<int>(id - 500));
  } else if (InRange(id, 600)) {
    ViewLog(static_cast<int>(id - 600));
  } else if (InRange(id, 700)) {
    EditConfig(static_cast<int>(id - 700));
  } else if (InRange(id, kForgetPasswordBase)) {
    ForgetSavedPassword(static_cast<int>(id - kForgetPasswordBase));
  } else if (id == 221) {
    ShowProxySettingsDialog();
  } else if (id == 222) {
    ShowAboutBox();
  } else if (id == 223) {
    ConfirmExit(window);
  } else if (id == 225) {
    TheController().ShowExpirationReminder();
  } else if (id == 226) {
    TheController().SetAutoRouting(!TheController().GetAutoRouting());
  } else if (id == 227) {
    EditExcludeList();
  } else if (id == 228) {
    ToggleAutoConnect();
  } else if (id == 229) {
    SetMainMenuCheck(229, ToggleAutoRun());
  } else if (id == 224 || id == 900) {
    OpenVendorPage();
  } else if (id == 901) {
    StartVpnService();
  } else if (id == 902) {
    StopVpnService();
  } else if (id == 903) {
    RestartVpnService();
  }
}

// A start (its question, its pre-connect script) and Exit (its question, the waits of the end) keep the main
// thread in a modal loop or a wait; a request that arrives meanwhile waits for them. A stop's step runs on a
// worker of its own.
bool KeepsTheMainThread(unsigned id) { return InRange(id, 300) || id == 223; }

void OnCreate(HWND window) {
  TheSettings().hWnd = window;
  g_taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  g_taskbarCreatedAllowed = AllowThroughFilter(window, g_taskbarCreatedMessage);
  AllowThroughFilter(window, WM_COPYDATA);
  BuildTrayMenus();
  SetWindowIcons();
  AddTrayIcon();
  if (FlagIsOn(TheSettings().allow_service) || FlagIsOn(TheSettings().service_only)) QueryVpnService();
  StartAutoConnections();
}

void OnPowerBroadcast(WPARAM event) {
  if (event == PBT_APMSUSPEND) {
    SuspendAllConnections();
  } else if (event == PBT_APMRESUMECRITICAL || event == PBT_APMRESUMESUSPEND || event == PBT_APMRESUMEAUTOMATIC) {
    // Every wake sends "resume automatic"; "resume suspend" follows only after user input, so a machine
    // woken for remote access would otherwise stay off the VPN. A second notice of the same wake finds
    // nothing Suspended and changes nothing.
    ResumeConnections();
  }
}

bool AskExit(UINT textId, const char* title) {
  const std::string text = LoadMessageText(textId);
  return MessageBoxA(nullptr, text.c_str(), title, MB_YESNO) == IDYES;
}

}  // namespace

UINT TaskbarCreatedMessage() { return g_taskbarCreatedMessage; }
bool TaskbarCreatedAllowed() { return g_taskbarCreatedAllowed; }

void ConfirmExit(HWND window) {
  if (TheSettings().service_state == kServiceRunning && !AskExit(1308, "Exit CorVIX")) return;
  if (CountConnectionsInState(TheTable(), ConnectionState::Disconnected) != TheTable().count.load() &&
      !AskExit(1307, "Exit OpenVPN")) {
    return;
  }
  DestroyWindow(window);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (OwnerDrawHandler(window, message, wParam, lParam)) return TRUE;  // measured or drew an entry
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      EndServiceControl(kServiceEndWaitMs);
      BeginEngineShutdown();
      // Before the stops: a check's command in flight would hold up their exclude routes.
      TheRouting().StopChecks();
      StopAllConnections();
      RemoveTrayIcon();
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      ConfirmExit(window);
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_ENDSESSION:
      // Another program cancelled the end: the session goes on, and so do its connections and the icon.
      if (!wParam) return 0;
      // The session really ends: no run may start again behind the stops.
      BeginEngineShutdown();
      StopAllConnections();
      RemoveTrayIcon();
      return 0;
    case WM_COMMAND:
      if (KeepsTheMainThread(LOWORD(wParam))) {
        const CarryingRequest carrying(window);
        OnCommand(window, LOWORD(wParam));
      } else {
        OnCommand(window, LOWORD(wParam));
      }
      return 0;
    case WM_COPYDATA:
      return OnRemoteCommand(window, reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_POWERBROADCAST:
      OnPowerBroadcast(wParam);
      return 0;
    case WM_TIMER:
      TheController().OnTimer(wParam);
      return 0;
    case kServiceEventMessage:
      OnServiceEvent(wParam, lParam);
      return 0;
    case kControllerTimersMessage:
      TheController().ApplyTimers(window);
      return 0;
    case kOpenStatusWindowMessage:
      return OnOpenStatusWindowMessage(wParam, lParam);
    case kStartFailureMessage:
      return OnStartFailureMessage(wParam, lParam);
    case kConnectionMenuMessage:
      SetConnectionMenuState(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case kRefreshTrayMessage:
      ApplyTrayRefresh(wParam);
      return 0;
    case kRouteWarningMessage:
      if (wParam == kRouteCommandRefused) {
        TheRouting().ShowRefusedCommandWarning();
      } else {
        TheRouting().ShowEndedCommandWarning();
      }
      return 0;
    case kTrayCallbackMessage:
      OnTrayNotify(static_cast<UINT>(lParam));
      return 1;
    default:
      if (g_taskbarCreatedMessage != 0 && message == g_taskbarCreatedMessage) {
        AddTrayIcon();
        RefreshTray();
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace corvix
