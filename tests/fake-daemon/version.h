#pragma once
#include <string>

namespace fake_daemon {

// The first line of --version: the environment variable FAKE_OPENVPN_VERSION
// when set, else the first line of openvpn-version.txt beside the program,
// else a 2.1 release line. Empty means a daemon that prints nothing.
std::string VersionLine();

// Prints the version line and a second line; exit code 1 and no output at
// all when the version line is empty.
int PrintVersion();

}  // namespace fake_daemon
