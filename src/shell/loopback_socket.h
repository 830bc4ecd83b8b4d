#pragma once
// TCP on the loopback address for the daemon's management channel: a free port for the daemon to listen
// on, who owns a listener, and a connection to it.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string_view>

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

// A connected socket to 127.0.0.1:`port`, or an empty one.
UniqueSocket ConnectLoopback(std::uint16_t port);

// Sends all of `bytes`; false when the connection failed.
bool SendAll(SOCKET socket, std::string_view bytes);

}  // namespace corvix
