// The daemon's interactive service itself, spoken to by a bare client: what the program's runs through it
// rest on. It starts the daemon as its own child with our options and standard input, the daemon reaches the
// tier's server over its management channel alone, and a daemon that exits with an error is reported on
// the pipe before the service lets go of it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "interactive_service.h"
#include "real_daemon_fixture.h"

namespace e2e {
namespace {

using corvix::win::UniqueHandle;

constexpr const char* kChannelPassword = "tier-channel";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// One client of the service's pipe.
class ServiceClient {
 public:
  bool Open() {
    pipe_.reset(
        CreateFileW(kInteractiveServicePipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD mode = PIPE_READMODE_MESSAGE;
    return pipe_.valid() && SetNamedPipeHandleState(pipe_.get(), &mode, nullptr, nullptr);
  }

  // The startup message: working folder, options and standard input, each ended by a NUL, in UTF-16.
  bool Send(const std::wstring& folder, const std::wstring& options, const std::wstring& input) const {
    std::wstring message = folder;
    message += L'\0';
    message += options;
    message += L'\0';
    message += input;
    message += L'\0';
    DWORD written = 0;
    const auto size = static_cast<DWORD>(message.size() * sizeof(wchar_t));
    return WriteFile(pipe_.get(), message.data(), size, &written, nullptr) && written == size;
  }

  // The next message, or nothing once the service has let go of the pipe (or the deadline passed).
  std::optional<std::wstring> Next(Milliseconds deadline = kDeadline) const {
    DWORD available = 0;
    bool closed = false;
    WaitUntil(
        [&] {
          closed = !PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr);
          return closed || available > 0;
        },
        deadline);
    if (closed || available == 0) return std::nullopt;
    std::wstring text(available / sizeof(wchar_t), L'\0');
    DWORD read = 0;
    if (!ReadFile(pipe_.get(), text.data(), available, &read, nullptr)) return std::nullopt;
    text.resize(read / sizeof(wchar_t));
    return text;
  }

  // True once the service has closed its end.
  bool WaitUntilClosed(Milliseconds deadline = kDeadline) const {
    return WaitUntil([&] { return !PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, nullptr, nullptr); }, deadline);
  }

 private:
  UniqueHandle pipe_;
};

// A TCP client of the daemon's management channel on 127.0.0.1, reading line by line.
class ChannelClient {
 public:
  ChannelClient() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~ChannelClient() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    WSACleanup();
  }
  ChannelClient(const ChannelClient&) = delete;
  ChannelClient& operator=(const ChannelClient&) = delete;

  // A port nothing listens on at this moment.
  unsigned short FreePort() const {
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(0);
    int size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(probe);
    return ntohs(address.sin_port);
  }

  bool Connect(unsigned short port) {
    return WaitUntil([&] {
      if (socket_ != INVALID_SOCKET) closesocket(socket_);
      socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      const sockaddr_in address = Loopback(port);
      return connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    });
  }

  bool Send(const std::string& line) const {
    const std::string text = line + "\n";
    return send(socket_, text.data(), static_cast<int>(text.size()), 0) == static_cast<int>(text.size());
  }

  // Reads until `part` has come (within a line, or a prompt without a line end); the text read so far
  // collects in Seen().
  bool WaitFor(const std::string& part, Milliseconds deadline = kHandshakeDeadline) {
    return WaitUntil(
        [&] {
          if (seen_.find(part) != std::string::npos) return true;
          Receive();
          return seen_.find(part) != std::string::npos;
        },
        deadline);
  }

  const std::string& Seen() const { return seen_; }

 private:
  static sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
  }

  void Receive() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval wait = {0, 50 * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return;
    char buffer[4096];
    const int got = recv(socket_, buffer, sizeof buffer, 0);
    if (got > 0) seen_.append(buffer, static_cast<std::size_t>(got));
  }

  SOCKET socket_ = INVALID_SOCKET;
  std::string seen_;
};

// "0x00000000\n0x<pid>\nProcess ID": the daemon's process id; 0 for any other reply.
DWORD ProcessIdOf(const std::wstring& reply) {
  const std::wstring head = L"0x00000000\n0x";
  const std::wstring tail = L"\nProcess ID";
  if (reply.size() != head.size() + 8 + tail.size() || reply.compare(0, head.size(), head) != 0 ||
      reply.compare(head.size() + 8, tail.size(), tail) != 0) {
    return 0;
  }
  return std::wcstoul(reply.substr(head.size(), 8).c_str(), nullptr, 16);
}

class RealServicePipeTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartService());
  }

  std::wstring ChannelOptions(const std::string& config, unsigned short port) const {
    return Wide("--config " + config + " --management 127.0.0.1 " + std::to_string(port) +
                " stdin --management-hold --management-query-passwords --auth-retry interact");
  }
};

TEST_F(RealServicePipeTest, StartsTheDaemonAsItsChildAndTheChannelCarriesTheRun) {
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate));
  ChannelClient channel;
  const unsigned short port = channel.FreePort();
  ASSERT_NE(port, 0);
  ServiceClient service;
  ASSERT_TRUE(service.Open()) << GetLastError();
  ASSERT_TRUE(service.Send(Wide(install_.ConfigFolder()), ChannelOptions("a.ovpn", port),
                           Wide(std::string(kChannelPassword) + "\n")));
  const auto reply = service.Next();
  ASSERT_TRUE(reply.has_value()) << "no reply";
  const DWORD daemon = ProcessIdOf(*reply);
  ASSERT_NE(daemon, 0u) << "reply: " << std::string(reply->begin(), reply->end());
  EXPECT_EQ(DaemonIdsUnder(install_.Folder()), std::vector<DWORD>{daemon});
  EXPECT_EQ(ParentNameOf(daemon), "openvpnserv.exe");

  // The daemon's standard input brought the channel's password; the run waits for us to let it go.
  ASSERT_TRUE(channel.Connect(port)) << "the daemon does not listen on " << port;
  ASSERT_TRUE(channel.WaitFor("ENTER PASSWORD:", kDeadline)) << channel.Seen();
  ASSERT_TRUE(channel.Send(kChannelPassword));
  ASSERT_TRUE(channel.WaitFor("SUCCESS: password is correct", kDeadline)) << channel.Seen();
  ASSERT_TRUE(channel.WaitFor(">HOLD:", kDeadline)) << channel.Seen();
  ASSERT_TRUE(channel.Send("state on"));
  ASSERT_TRUE(channel.Send("hold release"));
  EXPECT_TRUE(channel.WaitFor(",CONNECTED,SUCCESS,")) << channel.Seen();

  // A daemon that ends well is not reported: the service just lets go of the pipe.
  ASSERT_TRUE(channel.Send("signal SIGTERM"));
  EXPECT_TRUE(WaitForNoDaemon());
  EXPECT_FALSE(service.Next().has_value());
  EXPECT_TRUE(service.WaitUntilClosed());
}

TEST_F(RealServicePipeTest, ADaemonThatExitsWithAnErrorIsReportedBeforeThePipeCloses) {
  const ChannelClient channel;
  const unsigned short port = channel.FreePort();
  ServiceClient service;
  ASSERT_TRUE(service.Open()) << GetLastError();
  // A configuration that is not there: the daemon ends at once with exit code 1.
  ASSERT_TRUE(service.Send(Wide(install_.ConfigFolder()), ChannelOptions("missing.ovpn", port),
                           Wide(std::string(kChannelPassword) + "\n")));
  const auto reply = service.Next();
  ASSERT_TRUE(reply.has_value()) << "no reply";
  EXPECT_NE(ProcessIdOf(*reply), 0u) << std::string(reply->begin(), reply->end());
  const auto second = service.Next();
  ASSERT_TRUE(second.has_value()) << "no second message";
  EXPECT_EQ(*second, L"0x20000000\r\nOpenVPN exited with error: exit code = 1\r\n")
      << std::string(second->begin(), second->end());
  EXPECT_TRUE(service.WaitUntilClosed());
  EXPECT_TRUE(WaitForNoDaemon());
}

}  // namespace
}  // namespace e2e
