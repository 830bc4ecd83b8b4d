#pragma once
// How long a run waits for its daemon's management channel, however the daemon was started.
#include <windows.h>

namespace corvix::channel_waits {

// The daemon listens a moment after it read its password; until then a connection is refused at once, and
// is tried again after a pause that doubles, up to this long after the channel began.
inline constexpr DWORD kListenWaitMs = 10000;
inline constexpr DWORD kFirstConnectPauseMs = 25;
inline constexpr DWORD kLongestConnectPauseMs = 400;
inline constexpr DWORD kConnectWaitMs = 2000;
// The daemon asks for the password as it accepts, and answers it at once: far less than this.
inline constexpr DWORD kAnswerWaitMs = 3000;
// Attempts to open the channel before the run gives up on it, and the pause between two.
inline constexpr int kAttempts = 3;
inline constexpr DWORD kRetryPauseMs = 500;

}  // namespace corvix::channel_waits
