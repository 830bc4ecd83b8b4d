#include "daemon_launch.h"

#include <array>
#include <utility>

#include "message_format.h"

namespace corvix {

namespace {

constexpr std::size_t kEventNameBufferSize = 50;
// The longest command line CreateProcess takes: a shorter cut would hand the daemon a file name or
// proxy option that names something else.
constexpr std::size_t kCommandLineBufferSize = 32767;
constexpr std::size_t kOptionPrefixLength = 4;

constexpr std::array<std::pair<std::string_view, std::uint32_t>, 3> kPriorityClasses{{
    {"IDLE_PRIORITY_CLASS", 0x40},
    {"NORMAL_PRIORITY_CLASS", 0x20},
    {"HIGH_PRIORITY_CLASS", 0x80},
}};

}  // namespace

std::string ExitEventName(int index, bool olderDaemon) {
  if (olderDaemon) return "openvpn_exit";
  return FormatMessageText(kEventNameBufferSize, "quentagui_exit_event_%d", {std::int64_t{index}});
}

std::string ComposeDaemonCommandLine(bool olderDaemon, std::string_view exitEventName, std::string_view configFile,
                                     std::string_view proxyArguments) {
  // The daemon runs in the configuration's folder, so the bare file name is enough.
  if (olderDaemon) {
    return FormatMessageText(kCommandLineBufferSize, "openvpn --config \"%s\" %s",
                             {std::string(configFile), std::string(proxyArguments)});
  }
  return FormatMessageText(kCommandLineBufferSize, "openvpn --service %s 0 --config \"%s\" %s",
                           {std::string(exitEventName), std::string(configFile), std::string(proxyArguments)});
}

std::string SignInArguments(bool configSetsAuthRetry, SignInReach reach) {
  std::string arguments = configSetsAuthRetry ? "" : "--auth-retry interact ";
  const bool openUrl = reach.channel || reach.printedPushes;
  if (openUrl && reach.channel) return arguments + "--setenv IV_SSO openurl,crtext ";
  if (openUrl) return arguments + "--setenv IV_SSO openurl ";
  return arguments;
}

std::optional<std::uint32_t> PriorityClassFromName(std::string_view name) {
  for (const auto& [priorityName, priorityClass] : kPriorityClasses) {
    if (name == priorityName) return priorityClass;
  }
  return std::nullopt;
}

bool LineHasOption(std::string_view line, std::string_view option) {
  // Only four characters are compared, so any line starting with "log-" counts as "log-append ".
  return line.substr(0, kOptionPrefixLength) == option.substr(0, kOptionPrefixLength);
}

}  // namespace corvix
