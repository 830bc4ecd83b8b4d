/*
 * Points the daemon's Windows service at a test folder, starts and stops it, and looks up the
 * parents of processes. A start is a fixed cycle: stop and wait for the pipe to go, write the
 * registry and the service's program path, start, then wait for the running state and after it for
 * the pipe. A failing step ends the cycle with a text in `error`, and the steps before it are not
 * undone. The process lookups share no state with this; each call takes a fresh snapshot.
 */
#include "interactive_service.h"

#include <tlhelp32.h>

#include <optional>

#include "e2e_support.h"
#include "sc_handle.h"
#include "unique_handle.h"

namespace e2e {

namespace {

using corvix::win::ScHandle;
using corvix::win::UniqueHandle;

constexpr const char* kDaemonKey = "SOFTWARE\\OpenVPN";

// One handle carries the rights for the whole cycle. It is empty when either open fails, and
// callers then read GetLastError, so nothing added here may overwrite that code.
ScHandle OpenTheService() {
  const ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return {};
  return ScHandle(OpenServiceA(manager.get(), kInteractiveServiceName,
                               SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_CHANGE_CONFIG));
}

// A failed query gives nullopt, which equals no state: a wait for SERVICE_STOPPED goes on polling,
// while a wait to leave SERVICE_START_PENDING ends at once.
std::optional<DWORD> State(SC_HANDLE service) {
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service, &status)) return std::nullopt;
  return status.dwCurrentState;
}

bool SetDaemonFolder(const std::string& folder, std::string& error) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDaemonKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    // A null value name writes the key's default value; the size counts the terminating null, as
    // REG_SZ requires.
    status = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) error = "cannot write HKLM\\" + std::string(kDaemonKey) + ": " + std::to_string(status);
  return status == ERROR_SUCCESS;
}

bool StopAndWait(SC_HANDLE service) {
  const auto state = State(service);
  if (!state) return false;
  if (*state == SERVICE_STOPPED) return true;
  SERVICE_STATUS ignored = {};
  // The result is ignored because the waits below decide; a service already stopping is not asked
  // again.
  if (*state != SERVICE_STOP_PENDING) ControlService(service, SERVICE_CONTROL_STOP, &ignored);
  // A stopping service waits a moment for each daemon it started before it ends it.
  return WaitUntil([&] { return State(service) == SERVICE_STOPPED; }) &&
         WaitUntil([] { return !InteractiveServicePipeExists(); });
}

std::optional<PROCESSENTRY32> ProcessEntry(DWORD processId) {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return std::nullopt;
  PROCESSENTRY32 entry = {};
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == processId) return entry;
  }
  return std::nullopt;
}

}  // namespace

// A timeout means that the pipe exists with all its instances busy, so it counts as present; a
// pipe that does not exist fails at once with another error.
bool InteractiveServicePipeExists() {
  // Waits for an instance without taking it: the service starts a daemon for every client that connects.
  return WaitNamedPipeW(kInteractiveServicePipe, 1) || GetLastError() == ERROR_SEM_TIMEOUT;
}

bool StartInteractiveService(const std::string& folder, std::string& error) {
  const ScHandle service = OpenTheService();
  if (!service) {
    error = "the interactive service is not installed: " + std::to_string(GetLastError());
    return false;
  }
  if (!StopAndWait(service.get())) {
    error = "the interactive service did not stop";
    return false;
  }
  if (!SetDaemonFolder(folder, error)) return false;
  // The service runs from the installation's own bin\, as an installed daemon's does.
  const std::string binary = "\"" + folder + "\\bin\\openvpnserv.exe\"";
  if (!ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, binary.c_str(),
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    error = "ChangeServiceConfig failed: " + std::to_string(GetLastError());
    return false;
  }
  if (!StartServiceA(service.get(), 0, nullptr)) {
    error = "StartService failed: " + std::to_string(GetLastError());
    return false;
  }
  // The wait also ends when the service drops straight to stopped, so the state is checked again.
  // State 0 in the message means that the query failed.
  if (!WaitUntil([&] { return State(service.get()) != SERVICE_START_PENDING; }) ||
      State(service.get()) != SERVICE_RUNNING) {
    error = "the interactive service did not start (state " + std::to_string(State(service.get()).value_or(0)) + ")";
    return false;
  }
  if (!WaitUntil([] { return InteractiveServicePipeExists(); })) {
    error = "the interactive service runs, but its pipe does not take clients";
    return false;
  }
  return true;
}

bool StopInteractiveService() {
  const ScHandle service = OpenTheService();
  // A service that is not installed counts as stopped; any other failure to open it does not.
  return service ? StopAndWait(service.get()) : GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
}

DWORD ParentProcessId(DWORD processId) {
  const auto entry = ProcessEntry(processId);
  return entry ? entry->th32ParentProcessID : 0;
}

std::string ProcessName(DWORD processId) {
  const auto entry = ProcessEntry(processId);
  return entry ? entry->szExeFile : "";
}

}  // namespace e2e
