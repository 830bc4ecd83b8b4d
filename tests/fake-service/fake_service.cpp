// A service that only reports states: start-pending with a growing (or stuck) check point, running or
// failed, and stopped on request. Steered by fakeservice.txt beside it; notes what happened in
// fakeservice.record.
#include <windows.h>

#include <atomic>
#include <sstream>
#include <string>

namespace {

char kName[] = "OpenVPNService";

struct Behaviour {
  DWORD hintMs = 3000;
  DWORD pendingMs = 0;
  bool stuck = false;
  bool fail = false;
  DWORD stopPendingMs = 0;
};

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_stopEvent = nullptr;
std::atomic<DWORD> g_checkPoint{0};

std::string Beside(const char* fileName) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  const std::size_t slash = folder.find_last_of('\\');
  return (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) + fileName;
}

void Note(const std::string& word) {
  const HANDLE file = CreateFileA(Beside("fakeservice.record").c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string line = word + "\r\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

Behaviour ReadBehaviour() {
  Behaviour behaviour;
  const HANDLE file = CreateFileA(Beside("fakeservice.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return behaviour;
  std::string text;
  char buffer[512];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  std::istringstream lines(text);
  std::string word;
  while (lines >> word) {
    if (word == "hint") lines >> behaviour.hintMs;
    if (word == "pending") lines >> behaviour.pendingMs;
    if (word == "stuck") behaviour.stuck = true;
    if (word == "fail") behaviour.fail = true;
    if (word == "stoppending") lines >> behaviour.stopPendingMs;
  }
  return behaviour;
}

void Report(DWORD state, DWORD hintMs, DWORD exitCode = NO_ERROR) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // A stop is taken even while starting, so that a test can always remove a stuck service.
  status.dwControlsAccepted = state == SERVICE_STOPPED ? 0 : SERVICE_ACCEPT_STOP;
  status.dwWin32ExitCode = exitCode == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = exitCode;
  status.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : g_checkPoint.load();
  status.dwWaitHint = hintMs;
  SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Note("stop");
    SetEvent(g_stopEvent);
    return NO_ERROR;
  }
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

// Start-pending for the behaviour's time; false when a stop came first.
bool StartPending(const Behaviour& behaviour) {
  constexpr DWORD kStepMs = 250;
  const DWORD began = GetTickCount();
  g_checkPoint = 1;
  Report(SERVICE_START_PENDING, behaviour.hintMs);
  while (behaviour.stuck || GetTickCount() - began < behaviour.pendingMs) {
    if (WaitForSingleObject(g_stopEvent, kStepMs) == WAIT_OBJECT_0) return false;
    if (!behaviour.stuck) ++g_checkPoint;
    Report(SERVICE_START_PENDING, behaviour.hintMs);
  }
  return true;
}

void WINAPI ServiceMain(DWORD, char**) {
  g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_statusHandle = RegisterServiceCtrlHandlerExA(kName, Control, nullptr);
  if (!g_statusHandle) return;
  Note("start");
  const Behaviour behaviour = ReadBehaviour();
  if (StartPending(behaviour)) {
    if (behaviour.fail) {
      Note("failed");
      Report(SERVICE_STOPPED, 0, 3);
      return;
    }
    Report(SERVICE_RUNNING, 0);
    Note("running");
    WaitForSingleObject(g_stopEvent, INFINITE);
  }
  g_checkPoint = 1;
  Report(SERVICE_STOP_PENDING, behaviour.hintMs);
  Sleep(behaviour.stopPendingMs);
  Note("stopped");
  Report(SERVICE_STOPPED, 0);
}

}  // namespace

int main() {
  SERVICE_TABLE_ENTRYA table[] = {{kName, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
