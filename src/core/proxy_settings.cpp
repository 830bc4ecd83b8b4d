/*
 * Converts proxy settings from and to their registry texts and derives the authentication file's
 * paths. Reading looks at the first character only, while writing produces a single fixed digit
 * for the source, type and flag. A path that is too long comes back empty, so callers must treat
 * empty as no file.
 */
#include "proxy_settings.h"

#include "text.h"

namespace corvix {

// Later characters are ignored: "2x" reads as 2.
int ProxySourceFromText(std::string_view text) {
  if (text.empty()) return kProxyConfigFile;
  switch (text[0]) {
    case '1':
      return kProxyInternetExplorer;
    case '2':
      return kProxyManual;
    case '3':
      return kProxyNone;
    default:
      return kProxyConfigFile;
  }
}

int ProxyFlagFromText(std::string_view text) { return !text.empty() && text[0] == '1' ? 1 : 0; }

// proxy_auth_file is left out, as it is worked out at start-up and not a stored choice.
std::vector<std::pair<const char*, std::string>> ProxyRegistryValues(const ProxySettings& settings) {
  const bool chosen = settings.proxy_source == kProxyInternetExplorer || settings.proxy_source == kProxyManual;
  return {
      {"proxy_source", chosen ? std::to_string(settings.proxy_source) : "0"},
      {"proxy_type", settings.proxy_type == kProxySocks ? "1" : "0"},
      {"proxy_http_auth", settings.proxy_http_auth == 1 ? "1" : "0"},
      {"proxy_http_address", settings.proxy_http_address},
      {"proxy_http_port", settings.proxy_http_port},
      {"proxy_socks_address", settings.proxy_socks_address},
      {"proxy_socks_port", settings.proxy_socks_port},
  };
}

std::string ProxyAuthFilePath(std::string_view tempFolder) {
  if (tempFolder.empty()) return {};
  std::string path(tempFolder);
  path += "openvpn_authfile.txt";
  return path.size() <= kProxyAuthFileCapacity ? path : std::string();
}

std::string RunProxyAuthFilePath(std::string_view basePath, std::string_view runTag) {
  constexpr std::string_view kExtension = ".txt";
  // The ending is compared with letter case, so a base ending in ".TXT" gives an empty result.
  if (basePath.empty() || !basePath.ends_with(kExtension)) return {};
  std::string path(basePath.substr(0, basePath.size() - kExtension.size()));
  // "C:\T\a.txt" with tag "7" becomes "C:\T\a_7.txt".
  path.append("_").append(runTag).append(kExtension);
  return path.size() <= kProxyAuthFileCapacity ? path : std::string();
}

}  // namespace corvix
