#pragma once
// Registers the fake service under the daemon service's name in the prefix's service manager and
// removes it again, including one a crashed earlier run left behind.
#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

inline constexpr const char* kServiceName = "OpenVPNService";

// Removes whatever service of that name exists (stopped first), then registers `exePath`, started on
// demand. False, with `error` set, when it cannot.
bool InstallFakeService(const std::string& exePath, std::string& error);

// Stops and deletes the service and waits until it has gone; true when there is none left.
bool RemoveFakeService();

// SERVICE_RUNNING, SERVICE_STOPPED...; empty when there is no such service.
std::optional<DWORD> FakeServiceState();

}  // namespace e2e
