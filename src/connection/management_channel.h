#pragma once
// The daemon's management channel for one run. The daemon listens on a loopback port the start chose, and
// reads the channel's password (fresh for each run) at its first prompt on its standard input. The channel
// connects only once the daemon has said that it listens on that port, and not at all when the system names
// another process as a listener there. Over it come the run's byte counters, the tunnel's addresses and a
// server's question while it holds the sign-in pending; the user's own secrets never go over it. Whatever
// happens to the channel, the run goes on as it would without one.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "run_threads.h"
#include "secret_text.h"
#include "unique_handle.h"

namespace corvix {

class ManagementChannel {
 public:
  // `port` 0: the run has no channel, and nothing here does anything.
  ManagementChannel(RunTicket ticket, std::uint16_t port);
  // Ends the channel's thread (a question it shows is closed) and waits for it.
  ~ManagementChannel();
  ManagementChannel(const ManagementChannel&) = delete;
  ManagementChannel& operator=(const ManagementChannel&) = delete;

  bool Enabled() const { return port_ != 0; }
  // The answer to the daemon's question for the channel's password.
  std::string_view Password() const { return password_.view(); }
  // A line the daemon printed (monitor thread): the one that says it listens starts the channel.
  void NoteLine(std::string_view line);
  // Waits at most `ms` for the channel to report a tunnel address; true when there is one. A stop of the run
  // or the end of its daemon ends the wait as well: the monitor must read on.
  bool WaitForAddress(DWORD ms) const;

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();

  RunTicket ticket_;
  std::uint16_t port_;
  win::SecretText password_;
  win::UniqueHandle stop_;
  win::UniqueHandle address_;
  win::UniqueHandle thread_;
};

}  // namespace corvix
