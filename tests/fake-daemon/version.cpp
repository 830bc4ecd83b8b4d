/*
 * Answers a version query. The environment variable wins over openvpn-version.txt beside the
 * program, which wins over the built-in line; a variable set to nothing still counts as found.
 */
#include "version.h"

#include <windows.h>

#include <cstdlib>
#include <optional>

#include "io.h"

namespace fake_daemon {
namespace {

constexpr const char* kDefaultLine =
    "OpenVPN 2.1.4 x86_64-w64-mingw32 [SSL (OpenSSL)] [LZO] [IPv6] built on Dec 15 2026";
constexpr const char* kSecondLine = "Scriptable stand-in daemon for the Corvix GUI tests; it makes no tunnel.";

std::optional<std::string> FromEnvironment() {
  char value[1024];
  // A zero length means unset or empty, and only the last error tells them apart; clearing it
  // first keeps an older ERROR_ENVVAR_NOT_FOUND from being mistaken for this call's.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableA("FAKE_OPENVPN_VERSION", value, sizeof value);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  // When the value does not fit, the call returns the size it needs, so length is no text length;
  // such a value becomes empty.
  if (length >= sizeof value) length = 0;
  return std::string(value, length);
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length < MAX_PATH ? length : 0);
  size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string VersionLine() {
  if (auto value = FromEnvironment()) return FirstLine(*value);
  if (auto text = ReadWholeFile(ProgramFolder() + "openvpn-version.txt")) return FirstLine(*text);
  return kDefaultLine;
}

// Returns 1 and prints nothing when the version line is empty, as with a variable set to nothing.
int PrintVersion() {
  // A slow answer widens the time between a program's start and its main window (start-up races).
  char delay[16] = {};
  const DWORD length = GetEnvironmentVariableA("FAKE_OPENVPN_VERSION_DELAY_MS", delay, sizeof delay);
  if (length > 0 && length < sizeof delay) Sleep(static_cast<DWORD>(std::strtoul(delay, nullptr, 10)));
  std::string line = VersionLine();
  if (line.empty()) return 1;
  WriteOut(line + "\r\n" + kSecondLine + "\r\n");
  return 0;
}

}  // namespace fake_daemon
