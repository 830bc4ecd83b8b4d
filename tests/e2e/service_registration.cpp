/*
 * Registers an executable as an on-demand service, queries its state and removes it. Installing
 * starts with a removal, so a leftover registration cannot collide with the new one. Removal stops
 * the service, marks it for deletion, then polls until the name can no longer be opened. Nothing
 * is kept between calls: each public function opens its own manager handle and lends it to the
 * helpers.
 */
#include "service_registration.h"

#include "e2e_support.h"
#include "sc_handle.h"

namespace e2e {

namespace {

using corvix::win::ScHandle;

ScHandle OpenManager() { return ScHandle(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)); }

std::optional<SERVICE_STATUS_PROCESS> Status(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                            &needed)) {
    return std::nullopt;
  }
  return status;
}

// Only the "does not exist" error counts as gone; an open that fails for another reason, such as
// denied access, keeps the caller polling.
bool Gone(SC_HANDLE manager) {
  const ScHandle service(OpenServiceA(manager, kServiceName, SERVICE_QUERY_STATUS));
  return !service && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
}

// A service that does not stop when asked (hung, or left by a crashed run) is ended by its process.
void StopService(SC_HANDLE service) {
  SERVICE_STATUS ignored = {};
  ControlService(service, SERVICE_CONTROL_STOP, &ignored);
  // A failed query also counts as stopped, so the wait cannot hang on a service that no longer
  // answers queries.
  auto stopped = [&] {
    const auto status = Status(service);
    return !status || status->dwCurrentState == SERVICE_STOPPED;
  };
  if (WaitUntil(stopped, 10s)) return;
  if (const auto status = Status(service); status && status->dwProcessId != 0) {
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, status->dwProcessId)) {
      TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }
  WaitUntil(stopped, 10s);
}

}  // namespace

bool RemoveFakeService() {
  const ScHandle manager = OpenManager();
  if (!manager) return false;
  {
    // This handle must close at the end of the block: a service marked for deletion stays
    // registered while a handle to it is open, so the wait below would time out.
    const ScHandle service(OpenServiceA(manager.get(), kServiceName, SERVICE_ALL_ACCESS));
    if (!service) return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
    StopService(service.get());
    DeleteService(service.get());
  }
  return WaitUntil([&] { return Gone(manager.get()); });
}

bool InstallFakeService(const std::string& exePath, std::string& error) {
  if (!RemoveFakeService()) {
    error = "a service named OpenVPNService is left over and cannot be removed";
    return false;
  }
  const ScHandle manager = OpenManager();
  if (!manager) {
    error = "OpenSCManager failed: " + std::to_string(GetLastError());
    return false;
  }
  // The quotes keep a path with spaces whole: C:\a b\x.exe could otherwise be read as C:\a with
  // arguments.
  const std::string binaryPath = "\"" + exePath + "\"";
  DWORD lastError = 0;
  // A service marked for deletion goes once its last handle is closed; that may take a moment.
  const bool created = WaitUntil([&] {
    const ScHandle service(CreateServiceA(manager.get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                          binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    // Saved at once, before the polling or closing of handles can overwrite it.
    lastError = GetLastError();
    return static_cast<bool>(service);
  });
  if (!created) error = "CreateService failed: " + std::to_string(lastError);
  return created;
}

std::optional<DWORD> FakeServiceState() {
  const ScHandle manager = OpenManager();
  if (!manager) return std::nullopt;
  const ScHandle service(OpenServiceA(manager.get(), kServiceName, SERVICE_QUERY_STATUS));
  if (!service) return std::nullopt;
  const auto status = Status(service.get());
  if (!status) return std::nullopt;
  return status->dwCurrentState;
}

}  // namespace e2e
