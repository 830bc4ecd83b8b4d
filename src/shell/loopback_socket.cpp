/*
 * Finds a free loopback port, reads the system's TCP tables to tell which process owns a listener
 * or the far end of a connection, and connects and sends with bounded waits. Winsock must be
 * running before the sockets are used; only FreeLoopbackPort starts it for itself. ConnectLoopback
 * chains BeginLoopbackConnect, a wait on its event and FinishLoopbackConnect, and a thread with
 * more to wait on can call those two itself. The connected socket stays non-blocking, and SendAll
 * handles a full send buffer by waiting for room.
 */
#include "loopback_socket.h"

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <vector>

#include "unique_handle.h"

namespace corvix {

namespace {

// Address and port are stored in network byte order. Port 0 makes bind choose a free one.
sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

WinsockUse::WinsockUse() {
  WSADATA data;
  ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockUse::~WinsockUse() {
  // Windows counts start-ups per process, so a failed one must not be matched by a cleanup.
  if (ok_) WSACleanup();
}

std::uint16_t FreeLoopbackPort() {
  const WinsockUse winsock;
  if (!winsock.ok()) return 0;
  UniqueSocket probe(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!probe) return 0;
  // Exclusive, so that the port the system hands out is one no other socket shares at this moment.
  BOOL exclusive = TRUE;
  setsockopt(probe.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address = LoopbackAddress(0);
  if (bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 0;
  int length = sizeof address;
  // After binding to port 0 only the system knows the number, so it is read back here. The probe
  // closes on return, before Winsock is released, and from then on nothing holds the port.
  if (getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

ListenerOwner OwnerOfLoopbackListener(std::uint16_t port, DWORD processId) {
  ULONG size = 0;
  GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
  // The table can grow between the two calls. The extra 4096 bytes leave room for 170 more rows of
  // 24 bytes.
  std::vector<unsigned char> buffer(size + 4096);
  size = static_cast<ULONG>(buffer.size());
  if (GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0) != NO_ERROR) {
    return ListenerOwner::Unknown;
  }
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  bool ours = false;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    // The port lies in network order in the low 16 bits: 8080 (0x1F90) reads as 0x901F until it is
    // swapped.
    if (ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
    const DWORD address = ntohl(row.dwLocalAddr);
    if (address != INADDR_LOOPBACK && address != INADDR_ANY) continue;
    // Some systems name no owners (0): that tells nothing either way.
    if (row.dwOwningPid == 0) continue;
    // One foreign listener settles the answer, but a row of our process does not: a later row may
    // still name another one, so the loop goes on.
    if (row.dwOwningPid != processId) return ListenerOwner::Another;
    ours = true;
  }
  return ours ? ListenerOwner::Process : ListenerOwner::Unknown;
}

bool BeginLoopbackConnect(std::uint16_t port, UniqueSocket& attempt, win::UniqueHandle& connected) {
  attempt = UniqueSocket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  connected.reset(WSACreateEvent());
  if (!attempt || !connected) return false;
  // Without blocking: a refused connection to a loopback port takes about a second on Windows.
  if (WSAEventSelect(attempt.get(), connected.get(), FD_CONNECT) != 0) return false;
  // The event is registered before connecting, so the outcome cannot be missed. WSAEWOULDBLOCK is
  // the normal result here and means that the attempt is under way.
  const sockaddr_in address = LoopbackAddress(port);
  return connect(attempt.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
         WSAGetLastError() == WSAEWOULDBLOCK;
}

// Reading the network events also resets the event. Without a recorded FD_CONNECT the attempt is
// still pending and counts as Failed. On failure `attempt` keeps its socket and `connection` is
// left alone; on success ownership moves to `connection`.
ConnectResult FinishLoopbackConnect(UniqueSocket& attempt, HANDLE connected, UniqueSocket& connection) {
  WSANETWORKEVENTS happened = {};
  if (WSAEnumNetworkEvents(attempt.get(), connected, &happened) != 0 || !(happened.lNetworkEvents & FD_CONNECT) ||
      happened.iErrorCode[FD_CONNECT_BIT] != 0) {
    return ConnectResult::Failed;
  }
  // The socket stays non-blocking once its event is taken away.
  if (WSAEventSelect(attempt.get(), nullptr, 0) != 0) return ConnectResult::Failed;
  connection = std::move(attempt);
  return ConnectResult::Connected;
}

ConnectResult ConnectLoopback(std::uint16_t port, HANDLE stop, DWORD timeoutMs, UniqueSocket& connection) {
  connection.reset();
  UniqueSocket attempt;
  win::UniqueHandle connected;
  if (!BeginLoopbackConnect(port, attempt, connected)) return ConnectResult::Failed;
  // When both are signalled the wait reports the lower index, so `stop` comes first and wins over
  // a finished connection.
  const HANDLE events[] = {stop, connected.get()};
  const DWORD woken = WaitForMultipleObjects(2, events, FALSE, timeoutMs);
  if (woken == WAIT_OBJECT_0) return ConnectResult::Stopped;
  if (woken != WAIT_OBJECT_0 + 1) return ConnectResult::Failed;
  return FinishLoopbackConnect(attempt, connected.get(), connection);
}

PeerOwner OwnerOfLoopbackPeer(std::uint16_t port, SOCKET connection, DWORD processId) {
  sockaddr_in local = {};
  int length = sizeof local;
  // Our own port number is needed to tell this connection from others to the same daemon port. If
  // it or the table cannot be read, the answer is Missing.
  if (getsockname(connection, reinterpret_cast<sockaddr*>(&local), &length) != 0) return PeerOwner::Missing;
  ULONG size = 0;
  GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
  std::vector<unsigned char> buffer(size + 4096);
  size = static_cast<ULONG>(buffer.size());
  if (GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) != NO_ERROR) {
    return PeerOwner::Missing;
  }
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  std::vector<TcpConnectionRow> rows;
  rows.reserve(table->dwNumEntries);
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    // Addresses and ports are turned into host order here, to match the host-order `port` and
    // local port passed along with the rows.
    rows.push_back({ntohl(row.dwLocalAddr), ntohs(static_cast<u_short>(row.dwLocalPort)), ntohl(row.dwRemoteAddr),
                    ntohs(static_cast<u_short>(row.dwRemotePort)), row.dwOwningPid});
  }
  return OwnerOfChannelPeer(rows, port, ntohs(local.sin_port), processId);
}

bool SendAll(SOCKET socket, std::string_view bytes) {
  // The channel's commands are a few dozen bytes; a peer that takes none of them for this long is gone.
  constexpr long kRoomWaitSeconds = 5;
  // A send may take only part: of 30 bytes it may accept 20, and the loop goes on with the last
  // 10. Empty input succeeds without sending.
  while (!bytes.empty()) {
    const int sent = send(socket, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return false;
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    timeval wait = {kRoomWaitSeconds, 0};
    // The five seconds bound one wait for room and start afresh after each. A timeout gives 0 and
    // an error -1, and both end the send.
    if (select(0, nullptr, &writable, nullptr, &wait) != 1) return false;
  }
  return true;
}

}  // namespace corvix
