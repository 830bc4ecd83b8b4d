#pragma once
// TCP on the loopback address for the daemon's management channel: a free port for the daemon to listen
// on, who owns a listener and the other end of a connection, and a connection made within a bound.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "channel_peer.h"
#include "unique_handle.h"

namespace corvix {

// Winsock for as long as the object lives.
class WinsockUse {
 public:
  WinsockUse();
  ~WinsockUse();
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Owns a socket; closes it once.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SOCKET socket) : socket_(socket) {}
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;
  UniqueSocket(UniqueSocket&& other) noexcept : socket_(other.socket_) { other.socket_ = INVALID_SOCKET; }
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    if (this != &other) {
      reset();
      socket_ = other.socket_;
      other.socket_ = INVALID_SOCKET;
    }
    return *this;
  }
  ~UniqueSocket() { reset(); }
  SOCKET get() const { return socket_; }
  void reset() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  explicit operator bool() const { return socket_ != INVALID_SOCKET; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// A port on 127.0.0.1 that nothing listens on now; 0 when the system gives none.
std::uint16_t FreeLoopbackPort();

// Who listens on 127.0.0.1:`port` (or on every address at that port), as far as the system tells.
enum class ListenerOwner {
  Process,  // `processId` alone
  Another,  // some other process as well, or instead
  Unknown,  // the system does not name owners (or nothing listens)
};
ListenerOwner OwnerOfLoopbackListener(std::uint16_t port, DWORD processId);

// Connects to 127.0.0.1:`port` within `timeoutMs`, or until `stop` is signalled. A connected socket does
// not block: its reads and writes return at once.
enum class ConnectResult { Connected, Failed, Stopped };
ConnectResult ConnectLoopback(std::uint16_t port, HANDLE stop, DWORD timeoutMs, UniqueSocket& connection);

// The same in two steps, for a thread that waits on more than the connection: the first starts it and gives
// the event that is set once it is made or refused, the second tells which (Failed while it is pending).
bool BeginLoopbackConnect(std::uint16_t port, UniqueSocket& attempt, win::UniqueHandle& connected);
ConnectResult FinishLoopbackConnect(UniqueSocket& attempt, HANDLE connected, UniqueSocket& connection);

// Whose is the other end of `connection`, a connection to 127.0.0.1:`port`, as the system's table of
// connections tells; `processId` is the process it must be.
PeerOwner OwnerOfLoopbackPeer(std::uint16_t port, SOCKET connection, DWORD processId);

// Sends all of `bytes`, waiting at most a few seconds for room; false when the connection failed.
bool SendAll(SOCKET socket, std::string_view bytes);

}  // namespace corvix
