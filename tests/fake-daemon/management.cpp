/*
 * Plays the daemon's management interface on a loopback TCP port. OpenManagement reads the
 * password from standard input and starts listening; from then on Serve runs on its own thread,
 * takes one client at a time and hands each complete line to Command, which answers under the
 * channel's lock. The functions that take a Run work on their caller's thread and meet the serving
 * thread through g_channel, waiting on `changed` for a login, a command or a release. RunDecoy and
 * RunSquatter are the bodies of helper processes that StartHelper launches to get at the port
 * first.
 */
#include "management.h"

#include <winsock2.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "channel_log.h"
#include "channel_questions.h"
#include "channel_state.h"
#include "io.h"
#include "player.h"

namespace fake_daemon {

Channel g_channel;

// Takes no lock itself, because callers such as Command already hold the channel's mutex, which is
// not recursive.
void Send(SOCKET socket, const std::string& text) { send(socket, text.data(), static_cast<int>(text.size()), 0); }

namespace {

constexpr const char* kHoldLine = ">HOLD:Waiting for hold release:0\r\n";

// Byte counters that grow by a fixed amount every interval, as a busy tunnel's would.
void CountBytes() {
  // The totals start at zero with the thread: with the default steps the first report is
  // 150000,40000 and the second 300000,80000.
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
  for (;;) {
    unsigned seconds = 0;
    {
      std::unique_lock lock(g_channel.mutex);
      if (g_channel.client == INVALID_SOCKET) return;
      // Copied under the lock so that the sleep below can do without it; holding it there would
      // stop Command and the log for a whole interval.
      seconds = g_channel.bytecountSeconds;
    }
    Sleep(seconds * 1000);
    std::unique_lock lock(g_channel.mutex);
    // The steps are read anew for each report, so a change by SetTraffic counts from the next one
    // while the totals run on.
    received += g_channel.receivedStep;
    sent += g_channel.sentStep;
    // The client may have gone during the sleep.
    if (g_channel.client == INVALID_SOCKET) return;
    Send(g_channel.client, ">BYTECOUNT:" + std::to_string(received) + "," + std::to_string(sent) + "\r\n");
  }
}

// Handles one line, already without its CR LF. Until the login succeeds, a line counts as an
// attempt at the password, and its text is not recorded. After that it is recorded, stored and
// matched against the known commands; an unknown one gets no reply. The lock is held throughout,
// so the functions called from here must not take it.
void Command(const std::string& line) {
  std::unique_lock lock(g_channel.mutex);
  if (!g_channel.accepted) {
    if (line == g_channel.password) {
      g_channel.accepted = true;
      Send(g_channel.client,
           "SUCCESS: password is correct\r\n>INFO:OpenVPN Management Interface Version 5 -- "
           "type 'help' for more info\r\n");
      // The daemon says that it waits right after its welcome, from its queue of output.
      g_channel.holdLineDue = g_channel.holding && !g_channel.released;
      g_channel.record->Line("management-client", "password correct");
    } else {
      // The connection stays open, so the client can try again with its next line.
      Send(g_channel.client, "ERROR: bad password\r\n");
      g_channel.record->Line("management-client", "bad password");
    }
    g_channel.changed.notify_all();
    return;
  }
  g_channel.record->Line("management-command", line);
  // Stored so that AwaitManagement also finds a command that came before it began to wait.
  g_channel.commands.push_back(line);
  g_channel.changed.notify_all();
  // Both send their own reply when they take the line; false means it was not theirs.
  if (AnswerLogCommand(line) || TakeChannelAnswer(line)) return;
  if (line.rfind("bytecount ", 0) == 0) {
    Send(g_channel.client, "SUCCESS: bytecount interval changed\r\n");
    // Skips the 10 characters of "bytecount ": `bytecount 5` gives 5. Text that is no number gives
    // 0, which starts no thread.
    const unsigned seconds = static_cast<unsigned>(atoi(line.c_str() + 10));
    if (seconds > 0 && g_channel.bytecountSeconds == 0) {
      g_channel.bytecountSeconds = seconds;
      std::thread(CountBytes).detach();
    }
  } else if (line == "state on" || line == "state on all") {
    g_channel.stateRealtime = true;
    Send(g_channel.client, "SUCCESS: real-time state notification set to ON\r\n");
    if (line == "state on all") Send(g_channel.client, "1765880000,CONNECTING,,,,,,\r\nEND\r\n");
  } else if (line == "signal SIGTERM") {
    Send(g_channel.client, "SUCCESS: signal SIGTERM thrown\r\n");
    // Only raises the signal; this thread goes on serving, and ending the run is left to whoever
    // waits for the event.
    SetEvent(ChannelSignal());
  } else if (line == "state") {
    Send(g_channel.client, "1765880000,CONNECTING,,,,,,\r\nEND\r\n");
  } else if (line.rfind("cr-response ", 0) == 0) {
    Send(g_channel.client, "SUCCESS: cr-response command succeeded\r\n");
  } else if (line == "hold off") {
    Send(g_channel.client, "SUCCESS: hold flag set to OFF\r\n");
  } else if (line == "hold release") {
    // Set after the notify_all above, yet no waiter misses it: a woken one needs the lock to look,
    // and gets it only when this function returns.
    g_channel.released = true;
    Send(g_channel.client, "SUCCESS: hold release succeeded\r\n");
  }
}

// The daemon drops the output it has queued but not sent when a command arrives: a client that sends
// anything within a moment of the welcome never sees the hold line.
void SendQueuedHoldLine(SOCKET client) {
  {
    std::unique_lock lock(g_channel.mutex);
    if (!g_channel.holdLineDue) return;
    // Cleared before the wait, so the hold line gets one chance per login, whether it is sent or
    // lost.
    g_channel.holdLineDue = false;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(client, &readable);
  timeval moment = {0, 50000};
  // Waits up to 50 ms without the lock. It only looks: the bytes of an early command stay in the
  // socket for the recv in Serve. Winsock ignores the first argument.
  const bool commandFirst = select(0, &readable, nullptr, nullptr, &moment) == 1;
  std::unique_lock lock(g_channel.mutex);
  if (commandFirst) {
    g_channel.record->Line("management", "hold line lost to an early command");
  } else {
    Send(client, kHoldLine);
  }
}

// One client after the other, as the daemon takes them; each must give the password anew.
void Serve() {
  for (;;) {
    const SOCKET client = accept(g_channel.listener, nullptr, nullptr);
    // Also the way out after DropManagement has closed the listener under a waiting accept.
    if (client == INVALID_SOCKET) return;
    {
      std::unique_lock lock(g_channel.mutex);
      g_channel.client = client;
      g_channel.accepted = false;
      g_channel.record->Line("management-client", "connected");
      g_channel.changed.notify_all();
    }
    Send(client, "ENTER PASSWORD:");
    std::string pending;
    char buffer[4096];
    for (;;) {
      // Has to come before each recv: Command queues the hold line while handling the password,
      // and this is the first point after it where the line can go out.
      SendQueuedHoldLine(client);
      const int got = recv(client, buffer, sizeof buffer, 0);
      // 0 means that the client closed the connection; a negative value is an error, as when
      // DropManagement closes the socket.
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      // TCP keeps no line boundaries: "hold rel" followed by "ease\nstate\n" must give the two
      // commands "hold release" and "state".
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Command(line);
      }
    }
    std::unique_lock lock(g_channel.mutex);
    g_channel.record->Line("management-client", "closed");
    // DropManagement may have closed this socket already and then left INVALID_SOCKET here.
    // Closing it a second time could hit a new socket that was given the same value.
    if (g_channel.client == client) {
      closesocket(client);
      g_channel.client = INVALID_SOCKET;
    }
    g_channel.accepted = false;
    if (g_channel.listener == INVALID_SOCKET) return;
  }
}

// Waits for a client that has given the password, not just connected. Returns at once if there is
// one, and false when the time runs out.
bool WaitForClient(DWORD ms) {
  std::unique_lock lock(g_channel.mutex);
  return g_channel.changed.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_channel.accepted; });
}

SOCKET ListenOn(std::uint16_t port, bool reuse) {
  WSADATA data;
  // May run more than once in a process; Winsock counts the calls.
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The daemon sets SO_REUSEADDR on its management socket.
  BOOL on = TRUE;
  if (reuse) setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // Loopback only, so other machines cannot reach the port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
    closesocket(listener);
    return INVALID_SOCKET;
  }
  return listener;
}

// Starts "openvpn MODE PORT RECORD" (--decoy, --squat) and waits until it says it is ready.
bool StartHelper(const char* mode, std::uint16_t port, const std::string& recordPath) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The path is quoted because it may contain blanks; main expects it as a single argument.
  std::string commandLine = std::string("openvpn ") + mode + " " + std::to_string(port) + " \"" + recordPath + "\"";
  // None of the daemon's standard handles: the program must see the daemon's output end when it ends.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // Closing these handles does not end the helper, which runs on by itself.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Looks for the helper's ".ready" file up to 100 times, 50 ms apart, so for about 5 seconds. A
  // helper that fails to listen or connect ends without writing it, and the wait then runs its
  // full length.
  for (int i = 0; i < 100; ++i) {
    if (GetFileAttributesA((recordPath + ".ready").c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

// "a.ovpn.NAME.record" beside the daemon's own "a.ovpn.record".
std::string HelperRecordPath(const Run& run, const std::string& name) {
  constexpr std::string_view kRecord = ".record";
  // The path must end in ".record", as RunDaemon builds it: "a.ovpn.record" loses its last 7
  // characters and becomes "a.ovpn" + ".decoy" + ".record".
  return run.record_path.substr(0, run.record_path.size() - kRecord.size()) + "." + name + std::string(kRecord);
}

// Listens on the port and serves clients from now on; false when another program has the port.
bool Listen(std::uint16_t port, Run& run) {
  const SOCKET listener = ListenOn(port, true);
  if (listener == INVALID_SOCKET) return false;
  std::unique_lock lock(g_channel.mutex);
  // These fields must be set before the thread starts, since Serve uses the listener at once and
  // the record with its first client.
  g_channel.listener = listener;
  g_channel.record = &run.record;
  g_channel.port = port;
  g_channel.holding = run.management_hold;
  std::thread(Serve).detach();
  return true;
}

// The hold: nothing more happens until a client sent "hold release", or the daemon is told to exit.
std::optional<int> HoldUntilReleased(Run& run) {
  // After two minutes without a release the run goes on as if released, with a note in the record.
  const ULONGLONG deadline = GetTickCount64() + 120000;
  while (GetTickCount64() < deadline) {
    {
      std::unique_lock lock(g_channel.mutex);
      // Waits in slices of 100 ms so that an order to exit is noticed soon; the lock is given up
      // before each such check.
      if (g_channel.changed.wait_for(lock, std::chrono::milliseconds(100), [] { return g_channel.released; })) {
        run.record.Line("management", "hold released");
        return std::nullopt;
      }
    }
    if (ToldToExit(run)) {
      run.record.Line("management", "held until told to exit");
      return WaitForExit(run, 0);
    }
  }
  run.record.Line("management", "hold never released");
  return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> ManagementPort(int argc, char** argv) {
  for (int i = 1; i + 3 < argc; ++i) {
    if (std::string_view(argv[i]) == "--management" && std::string_view(argv[i + 1]) == "127.0.0.1" &&
        std::string_view(argv[i + 3]) == "stdin") {
      return static_cast<std::uint16_t>(atoi(argv[i + 2]));
    }
  }
  return std::nullopt;
}

bool ManagementHold(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--management-hold") return true;
  }
  return false;
}

HANDLE ChannelSignal() {
  // Created on the first call and shared from then on. It is a manual-reset event, so once set it
  // stays set for every later wait.
  static const HANDLE signal = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return signal;
}

// Returns an exit code when the daemon has to end, and nullopt when the run goes on. The mode
// changes the order of steps: "squatter" listens and lets a helper connect before the password is
// read, "decoy" starts a helper on the port before listening, "silent" reads the password but does
// not listen, and "quiet" leaves out the message about listening. Any other mode just listens.
std::optional<int> OpenManagement(const std::string& mode, Run& run) {
  if (!run.management_port) {
    run.record.Line("management", "none");
    return std::nullopt;
  }
  const std::uint16_t port = *run.management_port;
  const std::string where = "[AF_INET]127.0.0.1:" + std::to_string(port);
  // The squatter's place is taken before the program has the password that lets it connect.
  const bool early = mode == "squatter";
  bool listening = early && Listen(port, run);
  if (early) {
    if (!listening || !StartHelper("--squat", port, HelperRecordPath(run, "squatter"))) {
      run.record.Line("error", "no squatter");
    }
    std::unique_lock lock(g_channel.mutex);
    // The helper reports ready once its connect succeeds, which can be before Serve has accepted
    // it. Waiting for the client field makes sure that its place is really taken.
    if (!g_channel.changed.wait_for(lock, std::chrono::seconds(10),
                                    [] { return g_channel.client != INVALID_SOCKET; })) {
      run.record.Line("error", "the squatter did not connect");
    }
  }
  WritePrompt("Enter Management Password:");
  const std::optional<std::string> password = run.input.ReadLine();
  // True only for a nonempty string of digits and lower-case a to f: "12ab" is recorded as "4
  // hex", "12AB" as "4 other" and no line at all as "0 other".
  bool hex = password && !password->empty();
  for (const char c : password.value_or("")) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  // The password itself is never recorded: only that a fresh one of the expected form came.
  run.record.Line("management-password", std::to_string(password ? password->size() : 0) + (hex ? " hex" : " other"));
  {
    std::unique_lock lock(g_channel.mutex);
    // Outside the squatter mode this comes before Listen, so no client can be checked against a
    // password that is not there yet.
    g_channel.password = password.value_or("");
  }
  if (mode == "silent") return std::nullopt;
  if (mode == "decoy" && !StartHelper("--decoy", port, HelperRecordPath(run, "decoy"))) {
    run.record.Line("error", "no decoy");
  }
  if (!early) listening = Listen(port, run);
  if (!listening) {
    WriteOut("Wed Dec 16 10:00:00 2026 MANAGEMENT: Socket bind failed on local address " + where +
             ": Address already in use (errno=10048)\r\nWed Dec 16 10:00:00 2026 Exiting due to fatal error\r\n");
    return 1;
  }
  // The daemon says so only from verb 3.
  if (mode != "quiet") WriteOut("Wed Dec 16 10:00:00 2026 MANAGEMENT: TCP Socket listening on " + where + "\r\n");
  if (run.management_hold) return HoldUntilReleased(run);
  return std::nullopt;
}

std::optional<int> SendManagement(const std::string& text, Run& run) {
  // Waits up to 10 seconds for the login, so the text cannot reach a client ahead of its welcome.
  if (!WaitForClient(10000)) {
    run.record.Line("management", "no client for: " + text);
    return std::nullopt;
  }
  std::unique_lock lock(g_channel.mutex);
  Send(g_channel.client, text + "\r\n");
  return std::nullopt;
}

std::optional<int> SetTraffic(const std::string& argument, Run& run) {
  unsigned long long received = 0;
  unsigned long long sent = 0;
  char rest = 0;
  // The final %c catches trailing text: "5 6" converts two items and passes, "5 6 x" converts
  // three and "5" only one, and both are refused.
  if (sscanf(argument.c_str(), "%llu %llu %c", &received, &sent, &rest) != 2) {
    run.record.Line("error", "bad argument for traffic: " + argument);
    return std::nullopt;
  }
  std::unique_lock lock(g_channel.mutex);
  g_channel.receivedStep = received;
  g_channel.sentStep = sent;
  return std::nullopt;
}

std::optional<int> DropManagement(const std::string&, Run& run) {
  // The result does not matter: after 10 seconds without a login, whatever is open gets closed all
  // the same.
  WaitForClient(10000);
  std::unique_lock lock(g_channel.mutex);
  if (g_channel.client != INVALID_SOCKET) closesocket(g_channel.client);
  if (g_channel.listener != INVALID_SOCKET) closesocket(g_channel.listener);
  // Tells the other threads that the sockets are gone: Serve does not close the client again and
  // leaves its loop, and CountBytes stops after its sleep.
  g_channel.client = g_channel.listener = INVALID_SOCKET;
  run.record.Line("management", "dropped");
  return std::nullopt;
}

std::optional<int> AwaitManagement(const std::string& argument, Run& run) {
  const std::size_t blank = argument.find(' ');
  const std::string prefix = argument.substr(0, blank);
  // The argument is a prefix with an optional time: "bytecount 5000" waits up to 5 seconds for a
  // command that begins with "bytecount", and "bytecount" alone waits 20. The prefix itself cannot
  // contain a blank.
  const DWORD ms = blank == std::string::npos ? 20000 : static_cast<DWORD>(atoi(argument.c_str() + blank + 1));
  // The daemon goes on serving its exit event while it waits, as the real one does in its event loop.
  const ULONGLONG deadline = GetTickCount64() + ms;
  // Reads the commands without locking, because wait_for calls it with the lock held.
  const auto came = [&] {
    for (const std::string& command : g_channel.commands) {
      if (command.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  while (GetTickCount64() < deadline) {
    {
      std::unique_lock lock(g_channel.mutex);
      if (g_channel.changed.wait_for(lock, std::chrono::milliseconds(100), came)) return std::nullopt;
    }
    if (ToldToExit(run)) {
      run.record.Line("management", "no " + prefix);
      return WaitForExit(run, 0);
    }
  }
  run.record.Line("management", "no " + prefix);
  return std::nullopt;
}

// Runs in a process of its own: takes the port, then for 15 seconds accepts clients and records
// what they send, without ever replying.
int RunDecoy(std::uint16_t port, const std::string& recordPath) {
  Record record(recordPath);
  const SOCKET listener = ListenOn(port, false);
  if (listener == INVALID_SOCKET) {
    record.Line("decoy", "cannot listen");
    return 1;
  }
  // Written only once the port is taken, as StartHelper goes on as soon as this file exists.
  Record(recordPath + ".ready").Line("decoy", "listening");
  // Records whatever anyone sends, for as long as a scenario lasts.
  u_long nonBlocking = 1;
  // Accepted sockets inherit this mode on Windows, so neither accept nor recv blocks and one loop
  // can look after all clients in turn.
  ioctlsocket(listener, FIONBIO, &nonBlocking);
  const ULONGLONG end = GetTickCount64() + 15000;
  std::vector<SOCKET> clients;
  while (GetTickCount64() < end) {
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client != INVALID_SOCKET) {
      record.Line("decoy", "connected");
      clients.push_back(client);
    }
    for (const SOCKET c : clients) {
      char buffer[1024];
      const int got = recv(c, buffer, sizeof buffer, 0);
      if (got > 0) record.Line("decoy-received", Escaped(std::string_view(buffer, static_cast<std::size_t>(got))));
    }
    Sleep(50);
  }
  return 0;
}

// Connects and then sends nothing, so it never logs in. As Serve handles one client at a time,
// others have to wait until this connection ends.
int RunSquatter(std::uint16_t port, const std::string& recordPath) {
  Record record(recordPath);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    record.Line("squatter", "cannot connect");
    return 1;
  }
  record.Line("squatter", "connected");
  Record(recordPath + ".ready").Line("squatter", "connected");
  // Holds the place until the daemon closes it, or for as long as a scenario lasts.
  const DWORD timeout = 60000;
  // The limit holds for each recv: 60 seconds without data make it fail, which ends the loop just
  // as a close by the daemon does.
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  char buffer[1024];
  for (;;) {
    const int got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    record.Line("squatter-received", Escaped(std::string_view(buffer, static_cast<std::size_t>(got))));
  }
  record.Line("squatter", "closed");
  return 0;
}

}  // namespace fake_daemon
