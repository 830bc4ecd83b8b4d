#include "startup.h"

#include <shlwapi.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "config_folder.h"
#include "config_scan.h"
#include "connection_start.h"
#include "controller.h"
#include "globals.h"
#include "layer_wiring.h"
#include "library_search.h"
#include "main_window.h"
#include "messages.h"
#include "package_argument.h"
#include "package_import.h"
#include "program_association.h"
#include "proxy_settings_store.h"
#include "remote_caller.h"
#include "remote_command.h"
#include "resource_ids.h"
#include "connection_stop.h"
#include "settings_store.h"
#include "shared_icon.h"
#include "status_window.h"
#include "unique_handle.h"
#include "version_probe_win.h"

namespace corvix {

namespace {

constexpr DWORD kMonitorExitWaitMs = 5000;
constexpr const char* kInstanceMutexName = "Local\\Corvix-GUI-Instance";

[[noreturn]] void EndStartup(int exitCode) {
  g_exitCode = exitCode;
  throw StartupEnded{};
}

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.emplace_back(__argv[i]);
  return args;
}

void LoadRichEditLibrary() {
  // Kept loaded for the life of the process: every status window's log is a rich edit.
  if (!LoadSystemLibrary("RICHED20.DLL")) {
    ShowMessageById(1302);
    EndStartup(0);
  }
}

void CheckShellVersion() {
  const DWORD version = GetDllVersion("shell32.dll");
  if (LOWORD(version) < 5) {
    ShowMessageById(1303, {static_cast<std::int64_t>(version)});
    EndStartup(1);
  }
}

void ParseCommandLine() {
  const std::vector<std::string> args = ProgramArguments();
  const CommandLineOutcome outcome = ParseArguments(
      TheSettings(), args, [&args](const std::string&) { return args.size() > 1 && IsPackageArgument(args[1]); });
  switch (outcome.kind) {
    case CommandLineOutcome::Kind::Continue:
      return;
    case CommandLineOutcome::Kind::ShowUsage: {
      const std::string usage = LoadMessageText(1401, 5000) + LoadMessageText(1406);
      const std::string title = LoadMessageText(1402);
      MessageBoxA(nullptr, usage.c_str(), title.c_str(), MB_OK);
      EndStartup(2);
    }
    case CommandLineOutcome::Kind::ShowMessage:
      ShowMessageById(outcome.messageId, outcome.messageArgs);
      EndStartup(outcome.exitCode);
  }
}

// Owned by the main thread for the life of the process. Two starts a moment apart (a logon shortcut and
// a user's click) would both pass the window test before either had made its window; only one of them
// can own the mutex. A mutex whose owner ended is abandoned and may be taken over.
bool OwnInstanceMutex() {
  static win::UniqueHandle mutex;
  mutex.reset(CreateMutexA(nullptr, FALSE, kInstanceMutexName));
  if (!mutex) return true;  // cannot tell: the window test still decides
  const DWORD wait = WaitForSingleObject(mutex.get(), 0);
  return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

void RefuseSecondInstance() {
  if (!OwnInstanceMutex() || FindWindowA(kMainWindowClass, nullptr)) {
    ShowMessageById(1304);
    EndStartup(1);
  }
}

void CheckConnectNames() {
  if (const auto unknown = FindUnknownConnectName(TheTable(), TheSettings())) {
    ShowMessageById(1238, {*unknown});
    EndStartup(1);
  }
}

bool RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = win::LoadSharedIcon(instance, IDI_PROGRAM, GetSystemMetrics(SM_CXICON));
  windowClass.hIconSm = win::LoadSharedIcon(instance, IDI_PROGRAM, GetSystemMetrics(SM_CXSMICON));
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMainWindowClass;
  return RegisterClassExA(&windowClass) != 0;
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (IsStatusWindowMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

int RunStartupSteps(HINSTANCE instance) {
  WireLayers();
  Settings& settings = TheSettings();
  settings = Settings{};
  settings.hInstance = instance;
  if (IsWriteSettingsRun(ProgramArguments())) {
    SilenceMessages();
    EndStartup(ReadSettings() ? 0 : 1);
  }
  // A request for the running instance: no settings, no message box, never a second instance.
  if (IsRemoteCommandRun(ProgramArguments())) EndStartup(RunRemoteCommand(ProgramArguments()));
  LoadRichEditLibrary();
  CheckShellVersion();
  ParseCommandLine();
  if (!ReadSettings()) EndStartup(1);
  CheckFileAssociation();
  if (StartedWithPackage()) {
    // Before the instance test: opening a package while the program runs still imports it.
    ImportPackage(StartingPackagePath(), settings.config_dir);
    EndStartup(0);
  }
  RefuseSecondInstance();
  if (!ProbeDaemonVersion()) EndStartup(1);
  ScanConfigFolder();
  CheckConnectNames();
  LoadProxySettings();
  TheController().ReadCertificateDatesInBackground();
  TheController().FAutoConnect = settings.enable_auto_connect == "1";
  if (!RegisterMainWindowClass(instance)) return 1;
  CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 230, 200,
                  nullptr, nullptr, instance, nullptr);
  if (settings.enable_auto_connect == "1" && TheTable().count.load() > 0) StartConnection(0);
  const int result = RunMessageLoop();
  // The monitors finish their runs (records, windows, messages) before the process goes.
  EndEngine(kMonitorExitWaitMs);
  return result;
}

}  // namespace

DWORD GetDllVersion(const char* libraryName) {
  const win::LibraryHandle library(LoadSystemLibrary(libraryName));
  if (!library) return 0;
  const auto getVersion =
      reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(library.get(), "DllGetVersion")));
  if (!getVersion) return 0;
  DLLVERSIONINFO info = {};
  info.cbSize = sizeof info;
  if (FAILED(getVersion(&info))) return 0;
  return MAKELONG(info.dwMajorVersion, info.dwMinorVersion);
}

int RunWinMain(HINSTANCE instance) {
  try {
    return RunStartupSteps(instance);
  } catch (...) {
    // Every step has shown its own message; the exit code tells the rest.
    return 1;
  }
}

}  // namespace corvix
