#pragma once
// Whose is the other end of the channel's connection: the system's table of TCP connections names an owner
// for each end, and the end whose local side is the daemon's port and whose remote side is the channel's
// own port must belong to the daemon's process before the password goes out.
#include <cstdint>
#include <vector>

namespace corvix {

// One row of the system's table of TCP connections; addresses and ports in host order.
struct TcpConnectionRow {
  std::uint32_t localAddress = 0;
  std::uint16_t localPort = 0;
  std::uint32_t remoteAddress = 0;
  std::uint16_t remotePort = 0;
  std::uint32_t ownerId = 0;  // 0: the system names no owner
};

enum class PeerOwner {
  Daemon,   // the daemon's process, and no other
  Another,  // another process
  Unnamed,  // the connection is listed without an owner: the system tells nothing either way
  Missing,  // no such connection is listed
};

inline constexpr std::uint32_t kLoopbackAddress = 0x7f000001;

// The owner of the daemon's end of the connection from 127.0.0.1:`ourPort` to 127.0.0.1:`daemonPort`.
PeerOwner OwnerOfChannelPeer(const std::vector<TcpConnectionRow>& rows, std::uint16_t daemonPort, std::uint16_t ourPort,
                             std::uint32_t daemonId);

}  // namespace corvix
