/*
 * Takes addresses out of the daemon's route lines and decides which commands may be run again.
 * NextRouteLineUse sends the first route line of a run to one use and the second to another; the
 * two parsers then cut the command text and addresses from such a line. The parsers accept loosely
 * shaped text and leave a field empty when its marker is absent, so their results must pass
 * IsIpv4Address and IsPlainRouteAddCommand before use.
 */
#include "route_lines.h"

#include <algorithm>
#include <vector>

#include "output_rules.h"
#include "text.h"

namespace corvix {

namespace {

constexpr std::string_view kHostMask = "255.255.255.255 ";
constexpr std::string_view kDefaultRoutePrefix = "route ADD 0.0.0.0 MASK 0.0.0.0 ";
constexpr std::size_t kAddressCapacity = 15;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t FindIgnoreCase(std::string_view text, std::string_view part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
  return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// Gluing is acceptable in front of " MASK", where one address is expected; the gateway goes
// through FirstWord instead because more words may follow it.
std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != ' ') result += c;
  }
  return result;
}

// The first blank-separated word of `text`. Taking a word (rather than gluing on what follows a blank)
// keeps "192.168.1.1 1" from becoming the address 192.168.1.11.
std::string FirstWord(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find(' ', start);
  return CutText(text.substr(start, end == std::string_view::npos ? end : end - start), kAddressCapacity);
}

// Drops whatever the daemon printed in front of the command, such as a time stamp. A line without
// the marker comes back whole.
std::string_view FromRouteAdd(std::string_view line) {
  const std::size_t start = line.find(kRouteAddText);
  return start == std::string_view::npos ? line : line.substr(start);
}

// The words are views into `text` and must not outlive it.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t position = 0;
  while ((position = text.find_first_not_of(' ', position)) != std::string_view::npos) {
    // For the last word find gives npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find(' ', position), text.size());
    words.push_back(text.substr(position, end - position));
    position = end;
  }
  return words;
}

// Nine digits give at most 999999999, which fits a 32-bit int, so converting such a text cannot
// overflow.
bool IsSmallNumber(std::string_view text) {
  return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

bool IsIpv4Address(std::string_view text) {
  int parts = 0;
  std::size_t position = 0;
  while (true) {
    const std::size_t dot = text.find('.', position);
    // Text ending in a dot, such as "10.8.0.", leaves an empty last part, which IsSmallNumber
    // turns down.
    const std::string_view part = text.substr(position, dot == std::string_view::npos ? dot : dot - position);
    if (!IsSmallNumber(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    position = dot + 1;
  }
  // The loop takes any number of parts, so "10.8.5" and "1.2.3.4.5" get this far and fail on the
  // count.
  return parts == 4;
}

ServerRouteLine ParseServerRouteLine(std::string_view line) {
  ServerRouteLine parsed;
  const std::string_view command = FromRouteAdd(line);
  parsed.command = std::string(command);
  // substr throws when its start lies past the end, so min keeps a line shorter than the marker
  // from raising an exception.
  const std::string_view rest = command.substr(std::min(command.size(), kRouteAddText.size()));
  const std::size_t mask = rest.find(" MASK");
  parsed.maskMissing = mask == std::string_view::npos;
  if (!parsed.maskMissing) parsed.VpnServerIp = CutText(WithoutBlanks(rest.substr(0, mask)), kAddressCapacity);
  const std::size_t hostMask = command.find(kHostMask);
  parsed.gatewayMissing = hostMask == std::string_view::npos;
  // Without the host mask there is no telling where the gateway stands: none is better than a guess.
  if (!parsed.gatewayMissing) parsed.DefaultGateway = FirstWord(command.substr(hostMask + kHostMask.size()));
  return parsed;
}

DefaultRouteLine ParseDefaultRouteLine(std::string_view line) {
  DefaultRouteLine parsed;
  const std::string_view command = FromRouteAdd(line);
  parsed.command = std::string(command);
  // The match ignores case, so "mask" in small letters is accepted here, while FromRouteAdd looks
  // for its marker exactly as written.
  const std::size_t prefix = FindIgnoreCase(command, kDefaultRoutePrefix);
  if (prefix != std::string_view::npos) {
    parsed.TunnelGateway = FirstWord(command.substr(prefix + kDefaultRoutePrefix.size()));
  }
  return parsed;
}

bool IsPlainRouteAddCommand(std::string_view command) {
  const std::vector<std::string_view> words = Words(command);
  // Six fixed words followed by pairs make an even count of at least six. Checking this first
  // keeps the indexing below in bounds, including words[i + 1].
  if (words.size() < 6 || words.size() % 2 != 0) return false;
  if (words[0] != "route" || !TextEqualsIgnoreCase(words[1], "ADD") || !TextEqualsIgnoreCase(words[3], "MASK")) {
    return false;
  }
  if (!IsIpv4Address(words[2]) || !IsIpv4Address(words[4]) || !IsIpv4Address(words[5])) return false;
  for (std::size_t i = 6; i < words.size(); i += 2) {
    const bool known = TextEqualsIgnoreCase(words[i], "METRIC") || TextEqualsIgnoreCase(words[i], "IF");
    if (!known || !IsSmallNumber(words[i + 1])) return false;
  }
  return true;
}

RouteLineUse NextRouteLineUse(std::string_view line, int& routeLinesSeen) {
  if (!IsRouteAddLine(line)) return RouteLineUse::None;
  if (routeLinesSeen < 3) ++routeLinesSeen;  // later lines all go nowhere; the count cannot overflow
  if (routeLinesSeen == 1) return RouteLineUse::ServerRoute;
  if (routeLinesSeen == 2) return RouteLineUse::DefaultRoute;
  return RouteLineUse::None;
}

}  // namespace corvix
