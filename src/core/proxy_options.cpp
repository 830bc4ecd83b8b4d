/*
 * Builds the daemon's proxy option text from the settings and, for the system source, from the
 * queried answer. ComposeProxyOptions picks the source, and the helpers return either options or
 * the reason there are none. Host and port must pass the two IsSafe checks before they are joined
 * into the text. ProxyCommandArguments later splits that same text again, so the order of option,
 * host and port must stay alike on both sides.
 */
#include "proxy_options.h"

#include <utility>

namespace corvix {

namespace {

bool IsBlankOrControl(char c) {
  // Where char is signed, a byte such as 0xC3 would be negative and count as a control character;
  // the cast lets non-ASCII bytes through.
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

// An HTTP proxy, with the authentication file when the user is asked for credentials.
ProxyComposition HttpProxy(const std::string& host, const std::string& port, const ProxySettings& settings) {
  ProxyComposition result;
  if (!IsSafeProxyAddress(host) || !IsSafeProxyPort(port)) {
    result.refused = true;
    result.refusedAddress = host;
    result.refusedPort = port;
    return result;
  }
  std::string options = "--http-proxy " + host + " " + port;
  if (settings.proxy_http_auth == 1) {
    result.promptFirst = true;
    // The file comes last, beyond the three words ProxyCommandArguments reads.
    options.append(" ").append(AuthFileArgument(settings.proxy_auth_file));
  }
  result.options = std::move(options);
  return result;
}

// The credentials setting plays no part for SOCKS, so promptFirst stays false.
ProxyComposition SocksProxy(const ProxySettings& settings) {
  ProxyComposition result;
  const std::string& host = settings.proxy_socks_address;
  const std::string& port = settings.proxy_socks_port;
  if (!IsSafeProxyAddress(host) || !IsSafeProxyPort(port)) {
    result.refused = true;
    result.refusedAddress = host;
    result.refusedPort = port;
    return result;
  }
  result.options = "--socks-proxy " + host + " " + port;
  return result;
}

ProxyComposition SystemProxy(const ProxySettings& settings, const SystemProxyAnswer& answer) {
  if (answer.failure != SystemProxyFailure::None) {
    ProxyComposition result;
    result.systemProxyFailure = answer.failure;
    return result;
  }
  // A direct connection gives the empty text; one character names no proxy either.
  if (answer.proxy.size() <= 1) return {};
  // Splits at the first colon: "px:8080" gives host "px" and port "8080", and plain "px" gets port
  // 80. "px:" leaves an empty port, which HttpProxy refuses.
  const std::size_t colon = answer.proxy.find(':');
  if (colon == std::string::npos) return HttpProxy(answer.proxy, "80", settings);
  return HttpProxy(answer.proxy.substr(0, colon), answer.proxy.substr(colon + 1), settings);
}

}  // namespace

bool IsSafeProxyAddress(std::string_view address) {
  if (address.empty() || address[0] == '-') return false;
  for (const char c : address) {
    if (IsBlankOrControl(c) || c == '"' || c == '\'') return false;
  }
  return true;
}

// Checks the form only, so "99999" passes here; IsValidProxyPort adds the range.
bool IsSafeProxyPort(std::string_view port) {
  if (port.empty()) return false;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string AuthFileArgument(std::string_view path) {
  if (path.find(' ') == std::string_view::npos) return std::string(path);
  // Built by appending: GCC 12 warns falsely (-Wrestrict) about inserting into a temporary string.
  std::string quoted(1, '"');
  quoted.append(path).push_back('"');
  return quoted;
}

ProxyComposition ComposeProxyOptions(const ProxySettings& settings,
                                     const std::function<SystemProxyAnswer()>& querySystemProxy) {
  switch (settings.proxy_source) {
    case kProxyManual:
      if (settings.proxy_type == kProxySocks) return SocksProxy(settings);
      return HttpProxy(settings.proxy_http_address, settings.proxy_http_port, settings);
    case kProxyInternetExplorer:
      return SystemProxy(settings, querySystemProxy());
    // The configuration file source, no proxy and unknown numbers all give an empty composition,
    // which is neither a refusal nor a failure.
    default:
      return {};
  }
}

std::string ProxyCommandArguments(std::string_view options) {
  // The options hold no quotes before the file: address and port are checked to be single words.
  std::string_view words[3];
  // Takes the first three words and leaves the rest unread. From "--http-proxy px 8080 auth.txt"
  // the result is "HTTP px 8080". When the text runs out, the remaining words become empty, which
  // the test after the loop turns into "NONE".
  for (std::string_view& word : words) {
    while (!options.empty() && options.front() == ' ') options.remove_prefix(1);
    const std::size_t end = options.find(' ');
    word = options.substr(0, end);
    // remove_prefix must not be given more than the view's length, so npos is replaced by the
    // size.
    options.remove_prefix(end == std::string_view::npos ? options.size() : end);
  }
  if (words[1].empty() || words[2].empty()) return "NONE";
  std::string arguments;
  if (words[0] == "--http-proxy") {
    arguments = "HTTP";
  } else if (words[0] == "--socks-proxy") {
    arguments = "SOCKS";
  } else {
    return "NONE";
  }
  arguments.append(" ").append(words[1]).append(" ").append(words[2]);
  return arguments;
}

}  // namespace corvix
