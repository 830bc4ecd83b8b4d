#pragma once
// The one record of configuration values, filled from the command line and then from the registry.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "proxy_settings.h"

namespace corvix {

constexpr std::size_t kMaxConnections = 50;
constexpr std::size_t kPathCapacity = 259;

// Service states as the service control reports them.
enum ServiceState : int { kServiceUnavailable = -1, kServiceStopped = 0, kServiceStarting = 1, kServiceRunning = 2 };

// The proxy fields come from ProxySettings (per-user values, their own store and lock).
struct Settings : ProxySettings {
  std::vector<std::string> connect_list;  // at most 50 names, in the order given
  int connect_count = 0;
  int passphrase_attempts_value = 0;
  int connectscript_timeout_value = 0;
  int disconnectscript_timeout_value = 0;
  int preconnectscript_timeout_value = 0;
  int stall_seconds_value = 0;  // 0: the stall check is off
  int service_state = 0;
  void* hWnd = nullptr;       // the hidden main window
  void* hInstance = nullptr;  // the program's module

  std::string enable_auto_connect;  // capacity 1
  std::string exe_path;             // 259
  std::string config_dir;           // 259
  std::string ext_string;           // 15
  std::string log_dir;              // 259
  std::string priority_string;      // 63
  std::string append_string;        // 1
  std::string log_viewer;           // 259
  std::string editor;               // 259
  std::string allow_edit;           // 1
  std::string allow_service;        // 1
  std::string allow_password;       // 1
  std::string allow_proxy;          // 1
  std::string silent_connection;    // 1
  std::string service_only;         // 1
  std::string show_balloon;         // 1
  std::string show_script_window;   // 1
  std::string passphrase_attempts;  // 1
  std::string disconnect_on_suspend;     // 1
  std::string connectscript_timeout;     // 3
  std::string disconnectscript_timeout;  // 3
  std::string preconnectscript_timeout;  // 3
  std::string stall_seconds;             // 5: longer numbers cut to it stay out of range
  std::string daemon_start;              // 7: auto, service or direct
};

// On/off settings are tested by their first character.
inline bool FlagIsOn(const std::string& flag) { return !flag.empty() && flag[0] == '1'; }
inline char FirstChar(const std::string& text) { return text.empty() ? '\0' : text[0]; }

}  // namespace corvix
