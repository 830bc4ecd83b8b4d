#pragma once

namespace corvix {

// Runs "openvpn --version", reads its first line and records the daemon's age and connected marker in
// the connection table. False after a failure (its message shown, if any).
bool ProbeDaemonVersion();

}  // namespace corvix
