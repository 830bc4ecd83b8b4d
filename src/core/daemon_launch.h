#pragma once
// The pieces of a daemon start that need no operating system.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

// "quentagui_exit_event_<index>", or the fixed "openvpn_exit" of an older daemon.
std::string ExitEventName(int index, bool olderDaemon);

// The daemon command line, whole up to the 32766 characters CreateProcess takes.
std::string ComposeDaemonCommandLine(bool olderDaemon, std::string_view exitEventName, std::string_view configFile,
                                     std::string_view proxyArguments);

// How a server's sign-in can reach the program in a run: the run's own management channel carries a
// sign-in page and a text question; the daemon's printed lines carry a sign-in page only.
struct SignInReach {
  bool channel = false;
  bool printedPushes = false;  // the daemon prints what the server pushes (verb 3 or more, to its output)
};

// What a current daemon is told about sign-in, ahead of the proxy options: ask again within the same run
// after a refusal (only that run keeps a server's challenge), unless the configuration chose its own
// auth-retry; and which of a sign-in page in the browser and a text question the program can take in this
// run. A server that would use a method the run cannot take refuses at once instead of waiting in vain.
std::string SignInArguments(bool configSetsAuthRetry, SignInReach reach);

// IDLE_PRIORITY_CLASS 0x40, NORMAL_PRIORITY_CLASS 0x20, HIGH_PRIORITY_CLASS 0x80; nothing for other names.
std::optional<std::uint32_t> PriorityClassFromName(std::string_view name);

// A configuration line carries the option when its first four characters equal those of the option
// (only the first 255 characters of a line are looked at).
bool LineHasOption(std::string_view line, std::string_view option);

}  // namespace corvix
