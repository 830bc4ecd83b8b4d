/*
 * Starts the program under test, finds its windows and steers it with posted messages, and finds
 * daemons by their image path. A Program owns the process handle from a successful Start until its
 * destructor, which ends a process still running; before that the handle is null, so Running is
 * false and WaitForExit gives no code. Windows are looked up afresh on each call by process id,
 * class and title, so a window of another running copy is not mistaken for this one's. The daemon
 * functions need no Program: each takes a new process snapshot.
 */
#include "program.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "process_start.h"

namespace e2e {

namespace {

struct WindowQuery {
  DWORD processId;
  const char* className;
  // Null accepts any title.
  const char* title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto& query = *reinterpret_cast<WindowQuery*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != query.processId) return TRUE;
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (lstrcmpA(className, query.className) != 0) return TRUE;
  if (query.title) {
    char title[256] = {};
    // For another process's window this reads the stored caption without sending a message, so a
    // busy program can't block it.
    GetWindowTextA(window, title, sizeof title);
    if (lstrcmpA(title, query.title) != 0) return TRUE;
  }
  query.found = window;
  // FALSE ends the enumeration, so the first match wins.
  return FALSE;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Image paths under Wine come back as DOS paths; compare folder prefixes without regard to case.
bool ImageUnder(DWORD processId, const std::string& folder) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return false;
  char path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool ok = QueryFullProcessImageNameA(process, 0, path, &size) != 0;
  CloseHandle(process);
  // The added backslash keeps C:\run1 from matching C:\run10\openvpn.exe.
  return ok && StartsWith(Lower(path), Lower(folder + "\\"));
}

std::vector<DWORD> DaemonsUnder(const std::string& folder) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry = {};
  // Process32First fails unless the size is set.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    // The name is compared first, so only processes called openvpn.exe are opened.
    if (lstrcmpiA(entry.szExeFile, "openvpn.exe") == 0 && ImageUnder(entry.th32ProcessID, folder)) {
      ids.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return ids;
}

}  // namespace

Program::~Program() {
  Terminate();
  if (process_) CloseHandle(process_);
}

bool Program::Start(const std::string& exePath, const std::string& arguments, const std::string& currentFolder) {
  std::string commandLine = "\"" + exePath + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  const std::string folder = currentFolder.empty() ? exePath.substr(0, exePath.find_last_of('\\')) : currentFolder;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // The program's own retry: a start that fails for a moment under Wine is no finding of a scenario.
  if (!corvix::win::StartProcessRetrying([&] {
        return CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                              &startup, &info);
      })) {
    return false;
  }
  // Only the process handle is kept: while it is open the id can't pass to another process, and
  // the exit code stays readable.
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  id_ = info.dwProcessId;
  return true;
}

bool Program::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

HWND Program::MainWindow() const { return FindProcessWindow(id_, "Quenta-GUI", "OpenVPN"); }

HWND Program::WaitForMainWindow(Milliseconds deadline) {
  HWND window = nullptr;
  // Also ends when the process dies, so a failed start doesn't use up the deadline; window is then
  // null.
  WaitUntil([&] { return (window = MainWindow()) != nullptr || !Running(); }, deadline);
  return window;
}

std::optional<DWORD> Program::WaitForExit(Milliseconds deadline) {
  if (!process_) return std::nullopt;
  if (WaitForSingleObject(process_, static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

bool Program::PostCommand(unsigned id) const {
  HWND window = MainWindow();
  // Posted, not sent: true means queued, not handled, so a caller must wait for the effect it
  // expects.
  return window && PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool Program::PostPowerBroadcast(WPARAM event) const {
  HWND window = MainWindow();
  return window && PostMessageA(window, WM_POWERBROADCAST, event, 0);
}

void Program::Terminate() {
  if (!Running()) return;
  TerminateProcess(process_, 99);
  // TerminateProcess returns before the process is gone; the destructor closes the handle only
  // after this wait.
  WaitForSingleObject(process_, 10000);
}

std::vector<HWND> VisibleDialogsOf(DWORD processId, const char* caption) {
  // EnumWindows takes a plain function pointer, so the lambda can capture nothing and reaches its
  // terms and results through the LPARAM.
  struct Query {
    DWORD processId;
    const char* caption;
    std::vector<HWND> found;
  } query{processId, caption, {}};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& query = *reinterpret_cast<Query*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != query.processId || !IsWindowVisible(window)) return TRUE;
        char className[16] = {};
        char title[128] = {};
        GetClassNameA(window, className, sizeof className);
        GetWindowTextA(window, title, sizeof title);
        if (lstrcmpA(className, "#32770") == 0 && lstrcmpA(title, query.caption) == 0) query.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&query));
  return query.found;
}

HWND FindProcessWindow(DWORD processId, const char* className, const char* title) {
  WindowQuery query{processId, className, title, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

int KillDaemonsUnder(const std::string& folder) {
  int killed = 0;
  for (const DWORD id : DaemonsUnder(folder)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    // The daemon may have ended since the snapshot; it is then not counted as killed.
    if (!process) continue;
    if (TerminateProcess(process, 99)) ++killed;
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  return killed;
}

int CountDaemonsUnder(const std::string& folder) { return static_cast<int>(DaemonsUnder(folder).size()); }

std::vector<DWORD> DaemonIdsUnder(const std::string& folder) { return DaemonsUnder(folder); }

}  // namespace e2e
