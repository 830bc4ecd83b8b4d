#pragma once
// Many output lines at pipe speed, for the throughput tests.

namespace fake_daemon {

// How the flood reaches the pipe: gathered into large writes, or one write per line as the real daemon
// does (every write is a separate wake-up for the reader).
enum class FloodWrites { Blocks, Lines };

// Writes `lines` lines of `length` printable characters, each ended by
// CR LF. Line n (from 1) starts with its number, so every line is distinct.
void Flood(unsigned long lines, unsigned long length, FloodWrites writes);

}  // namespace fake_daemon
