#pragma once
// Many output lines at pipe speed, for the throughput tests.

namespace fake_daemon {

// Writes `lines` lines of `length` printable characters, each ended by
// CR LF. Line n (from 1) starts with its number, so every line is distinct.
void Flood(unsigned long lines, unsigned long length);

}  // namespace fake_daemon
