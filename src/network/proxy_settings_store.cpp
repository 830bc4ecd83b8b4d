#include "proxy_settings_store.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "globals.h"
#include "messages.h"
#include "reg_key.h"
#include "settings_store.h"

namespace corvix {

using win::RegKey;

namespace {

std::mutex g_proxyLock;

// Empty when the system names no folder, one longer than the file's room, or one that is not there: the
// credentials are then refused rather than written somewhere else.
std::string TempFolder() {
  char folder[kProxyAuthFileCapacity + 1] = {};
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return {};
  const DWORD attributes = GetFileAttributesA(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return std::string(folder, length);
}

// A value that is missing, not REG_SZ or longer than its room is ignored.
std::string ReadField(HKEY key, const char* name, std::size_t capacity) {
  std::string text;
  ReadRegistryText(key, name, text, capacity);
  return text;
}

}  // namespace

void LoadProxySettings() {
  const std::string authFile = ProxyAuthFilePath(TempFolder());
  ProxySettings loaded;
  loaded.proxy_auth_file = authFile;
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ) == ERROR_SUCCESS) {
    loaded.proxy_http_address = ReadField(key.get(), "proxy_http_address", kProxyAddressCapacity);
    loaded.proxy_http_port = ReadField(key.get(), "proxy_http_port", kProxyPortCapacity);
    loaded.proxy_socks_address = ReadField(key.get(), "proxy_socks_address", kProxyAddressCapacity);
    loaded.proxy_socks_port = ReadField(key.get(), "proxy_socks_port", kProxyPortCapacity);
    loaded.proxy_source = ProxySourceFromText(ReadField(key.get(), "proxy_source", 1));
    loaded.proxy_type = ProxyFlagFromText(ReadField(key.get(), "proxy_type", 1));
    loaded.proxy_http_auth = ProxyFlagFromText(ReadField(key.get(), "proxy_http_auth", 1));
  }
  const std::lock_guard<std::mutex> lock(g_proxyLock);
  static_cast<ProxySettings&>(TheSettings()) = loaded;
}

ProxySettings ProxySettingsSnapshot() {
  const std::lock_guard<std::mutex> lock(g_proxyLock);
  return static_cast<const ProxySettings&>(TheSettings());
}

void ApplyProxySettings(const ProxySettings& settings) {
  const std::lock_guard<std::mutex> lock(g_proxyLock);
  ProxySettings& fields = TheSettings();
  const std::string authFile = fields.proxy_auth_file;
  fields = settings;
  fields.proxy_auth_file = authFile;
}

void StoreProxySettings(const ProxySettings& settings) {
  ApplyProxySettings(settings);
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, kSettingsKey, KEY_WRITE) != ERROR_SUCCESS) {
    ShowMessageById(1607, {std::string(kSettingsKey)});
    return;
  }
  // Every value is tried; WriteRegistryText reports each one that fails.
  for (const auto& [name, text] : ProxyRegistryValues(settings)) WriteRegistryText(key.get(), name, text);
}

}  // namespace corvix
