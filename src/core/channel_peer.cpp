/*
 * Searches the connection table for the daemon's end of one loopback connection and reports who
 * owns it.
 */
#include "channel_peer.h"

namespace corvix {

PeerOwner OwnerOfChannelPeer(const std::vector<TcpConnectionRow>& rows, std::uint16_t daemonPort, std::uint16_t ourPort,
                             std::uint32_t daemonId) {
  bool daemon = false;
  bool unnamed = false;
  for (const TcpConnectionRow& row : rows) {
    // The channel's own end is listed with the two ports swapped, so it is skipped here.
    if (row.localAddress != kLoopbackAddress || row.localPort != daemonPort || row.remoteAddress != kLoopbackAddress ||
        row.remotePort != ourPort) {
      continue;
    }
    if (row.ownerId == 0) {
      unnamed = true;
    } else if (row.ownerId == daemonId && daemonId != 0) {
      daemon = true;
    } else {
      // One row of another process outweighs any daemon or unnamed row.
      return PeerOwner::Another;
    }
  }
  if (daemon) return PeerOwner::Daemon;
  return unnamed ? PeerOwner::Unnamed : PeerOwner::Missing;
}

}  // namespace corvix
