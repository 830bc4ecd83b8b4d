#pragma once
// The daemon's interactive service as text: the one message that asks it to start a daemon, and its
// replies. Everything it sends is read as hostile input: a reply that does not have the service's form
// means nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

// The service's pipe, as the daemon's installer sets it up.
inline constexpr std::string_view kServicePipePath = R"(\\.\pipe\openvpn\service)";

// The startup message: the working folder, the daemon's options and what the daemon reads on its
// standard input, each ended by a NUL, as UTF-16 code units.
std::u16string ServiceStartupMessage(std::u16string_view folder, std::u16string_view options,
                                     std::u16string_view input);

// The service's reply. On success "0x00000000\n0x<pid>\nProcess ID"; on failure "0x<code>\n<function or
// message>\n<message>" (its lines may end in CR LF; the system's message text ends in one). Later, when the
// daemon it started exits with an error, "0x20000000\n<OpenVPN exited with error: exit code = N>\n".
struct ServiceReply {
  std::uint32_t code = 0;        // 0: the daemon was started
  std::uint32_t processId = 0;   // its process id, when started
  std::u16string function;       // on failure: the step that failed, or the service's own message
  std::u16string message;        // on failure: the system's text for the code (may be empty)
};
inline constexpr std::uint32_t kServiceDaemonExited = 0x20000000;
std::optional<ServiceReply> ParseServiceReply(std::u16string_view text);

// What the user is shown for a failed reply: the service's own words, without line ends at its ends.
std::u16string ServiceFailureText(const ServiceReply& reply);

}  // namespace corvix
