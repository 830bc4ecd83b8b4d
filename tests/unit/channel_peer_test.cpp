/*
 * Checks how OwnerOfChannelPeer tells from the system's list of TCP connections whose process
 * holds the far end of the channel. The cases give it rows, the two ports and the daemon's process
 * id, and expect Daemon, Another, Unnamed or Missing. What counts is the row that runs from the
 * daemon's port to ours, so the row for our own end never decides the answer here.
 */
#include "channel_peer.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvix {
namespace {

constexpr std::uint16_t kDaemonPort = 52000;
constexpr std::uint16_t kOurPort = 61000;
constexpr std::uint32_t kDaemon = 4100;
constexpr std::uint32_t kUs = 4200;
constexpr std::uint32_t kOther = 4300;

// The two ends of the channel's connection as the system lists them, with the owners given.
std::vector<TcpConnectionRow> Connection(std::uint32_t daemonEnd, std::uint32_t ourEnd) {
  // A local connection shows up as two rows with the ends swapped, each with its own owner.
  return {{kLoopbackAddress, kDaemonPort, kLoopbackAddress, kOurPort, daemonEnd},
          {kLoopbackAddress, kOurPort, kLoopbackAddress, kDaemonPort, ourEnd}};
}

TEST(ChannelPeer, ThePasswordGoesOnlyToTheDaemonsEndOfTheConnection) {
  std::vector<TcpConnectionRow> withOthers = Connection(kDaemon, kUs);
  // Other connections on the same ports that are not this one tell nothing.
  withOthers.push_back({kLoopbackAddress, kDaemonPort, kLoopbackAddress, kOurPort + 1, kOther});
  withOthers.push_back({kLoopbackAddress, kOurPort, kLoopbackAddress, kDaemonPort + 1, kOther});
  // Both ports match in this row and the next, but one address is not loopback, which is enough to
  // rule a row out.
  withOthers.push_back({0x0a000001, kDaemonPort, kLoopbackAddress, kOurPort, kOther});
  withOthers.push_back({kLoopbackAddress, kDaemonPort, 0x0a000001, kOurPort, kOther});
  std::vector<TcpConnectionRow> twice = Connection(kDaemon, kUs);
  // The same two ends again with a different owner: a row of the daemon's does not outweigh it.
  twice.push_back({kLoopbackAddress, kDaemonPort, kLoopbackAddress, kOurPort, kOther});
  const struct {
    const char* name;
    std::vector<TcpConnectionRow> rows;
    // 0 here means the process is not known and gives Another, while an owner of 0 in the rows
    // gives Unnamed.
    std::uint32_t daemon;
    PeerOwner owner;
  } cases[] = {
      {"the daemon's", Connection(kDaemon, kUs), kDaemon, PeerOwner::Daemon},
      {"the daemon's, among other connections", withOthers, kDaemon, PeerOwner::Daemon},
      {"another program took the port", Connection(kOther, kUs), kDaemon, PeerOwner::Another},
      {"listed twice, once for another program", twice, kDaemon, PeerOwner::Another},
      {"our own end does not count", Connection(kOther, kDaemon), kDaemon, PeerOwner::Another},
      {"the daemon's process is not known", Connection(kDaemon, kUs), 0, PeerOwner::Another},
      {"the system names no owners", Connection(0, 0), kDaemon, PeerOwner::Unnamed},
      {"not listed", {{kLoopbackAddress, kOurPort, kLoopbackAddress, kDaemonPort, kUs}}, kDaemon, PeerOwner::Missing},
      {"nothing listed", {}, kDaemon, PeerOwner::Missing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnerOfChannelPeer(c.rows, kDaemonPort, kOurPort, c.daemon), c.owner) << c.name;
  }
}

}  // namespace
}  // namespace corvix
