#pragma once
// The per-user proxy settings: where the daemon's proxy comes from and the manual proxy's fields.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvix {

enum ProxySource : int { kProxyConfigFile = 0, kProxyInternetExplorer = 1, kProxyManual = 2, kProxyNone = 3 };
enum ProxyType : int { kProxyHttp = 0, kProxySocks = 1 };

constexpr std::size_t kProxyAddressCapacity = 99;
constexpr std::size_t kProxyPortCapacity = 5;
// The longest path the file calls open (MAX_PATH less its terminator).
constexpr std::size_t kProxyAuthFileCapacity = 259;
constexpr std::size_t kProxyCredentialCapacity = 48;

// Part of Settings. Written by the proxy dialog on the main thread and read when a connection starts on
// any thread: copy it whole under the proxy lock (see network/proxy_settings_store.h), never field by field.
struct ProxySettings {
  int proxy_source = kProxyConfigFile;  // 3 is accepted on loading and gives no proxy options
  int proxy_type = kProxyHttp;
  int proxy_http_auth = 0;          // 1: ask for a user name and password at each connection start
  std::string proxy_http_address;   // capacity 99
  std::string proxy_http_port;      // 5, as typed
  std::string proxy_socks_address;  // 99
  std::string proxy_socks_port;     // 5
  std::string proxy_auth_file;      // 259, set once at start-up; empty without a usable temporary folder
};

// Registry texts: source "1", "2" or "3" by the first character, anything else 0; flags "1" or 0.
int ProxySourceFromText(std::string_view text);
int ProxyFlagFromText(std::string_view text);

// The seven registry values in the order they are written. A source of 3 (none chosen) is stored as "0".
std::vector<std::pair<const char*, std::string>> ProxyRegistryValues(const ProxySettings& settings);

// The authentication file's path: the temporary folder (ending in a backslash) and the file name; empty
// without a folder or when longer than 259 (a cut path would name another file).
std::string ProxyAuthFilePath(std::string_view tempFolder);

// The file of one connection run: `runTag` goes before the base path's ".txt", so no two runs share a
// file. Empty when the base is empty or the result is longer than 259.
std::string RunProxyAuthFilePath(std::string_view basePath, std::string_view runTag);

}  // namespace corvix
