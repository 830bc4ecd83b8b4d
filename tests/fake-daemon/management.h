#pragma once
// The daemon's management channel, as far as the program uses it: the password read at the first prompt,
// a listener on the loopback port of "--management 127.0.0.1 PORT stdin", the password check, the hold of
// "--management-hold" (the script waits at "#fake management" until "hold release" arrives, as the daemon
// waits before it does anything else), byte counts every N seconds, state lines and whatever a script
// sends. One client at a time, as the daemon serves them. Commands that arrive are recorded
// ("management-command: ...").
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "record.h"

namespace fake_daemon {

struct Run;

// The port of "--management 127.0.0.1 PORT stdin" among the arguments.
std::optional<std::uint16_t> ManagementPort(int argc, char** argv);
// "--management-hold" among the arguments.
bool ManagementHold(int argc, char** argv);

// Set once "signal SIGTERM" came over the channel: the daemon ends as when its exit event fires.
HANDLE ChannelSignal();

// "#fake management [silent|quiet|decoy|squatter]": asks for the password; then listens and says so, or
// (silent) never listens, or (quiet) listens without saying so, as the daemon below verb 3, or (decoy)
// first lets another process take the port, so that the listener fails as the daemon's does, or (squatter)
// listens before it asks and lets another process connect first and hold the one client's place. With the
// hold it then waits until released, or until told to exit. Returns an exit code when the daemon ends here.
std::optional<int> OpenManagement(const std::string& mode, Run& run);
// "#fake mgmt TEXT": TEXT and CR LF to the connected client (waits up to 10 s for one).
std::optional<int> SendManagement(const std::string& text, Run& run);
// "#fake traffic RECEIVED SENT": from the next report on, the counters grow by these many bytes at each
// (150000 and 40000 until told otherwise); "0 40000" is a tunnel that sends and receives nothing.
std::optional<int> SetTraffic(const std::string& argument, Run& run);
// "#fake mgmt-drop": closes the client's connection and the listener.
std::optional<int> DropManagement(const std::string& text, Run& run);
// "#fake mgmt-await PREFIX [MS]": waits until a command starting with PREFIX has arrived.
std::optional<int> AwaitManagement(const std::string& argument, Run& run);

// "openvpn --decoy PORT RECORD": another program on the port, recording what it is sent.
int RunDecoy(std::uint16_t port, const std::string& recordPath);
// "openvpn --squat PORT RECORD": another program connected to the daemon's channel, saying nothing and
// recording what it is sent, until the daemon closes the connection.
int RunSquatter(std::uint16_t port, const std::string& recordPath);

}  // namespace fake_daemon
