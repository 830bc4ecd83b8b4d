#pragma once
// The daemon's management channel for one run. The daemon listens on a loopback port the start chose, reads
// the channel's password (fresh for each run) at its first prompt on its standard input, and then waits
// until the channel releases it, whatever its verbosity. The channel connects once the password went to the
// daemon, checks that the other end of its connection is the daemon's, and gives the password only when the
// daemon asks. Over it come the run's byte counters, the tunnel's addresses, a sign-in page and a server's
// question while it holds the sign-in pending; the user's own secrets never go over it.
//
// The channel is never the reason a run stalls: every wait is bounded, and a channel that cannot be opened
// after a few attempts is reported in the run's window while the run is started again without one (its
// daemon, still waiting for the release, has done nothing yet).
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "run_threads.h"
#include "secret_text.h"
#include "sign_in_pushes.h"
#include "unique_handle.h"

namespace corvix {

// A fresh password for each run, from the system's random source; never written anywhere but the daemon's
// input and the channel. Left empty when the system gives no random bytes.
void MakeChannelPassword(win::SecretText& password);

class ManagementChannel {
 public:
  // `port` 0: the run has no channel, and nothing here does anything but pass sign-in pages on.
  ManagementChannel(RunTicket ticket, std::uint16_t port);
  // Ends the channel's thread (a question it shows is closed) and waits for it.
  ~ManagementChannel();
  ManagementChannel(const ManagementChannel&) = delete;
  ManagementChannel& operator=(const ManagementChannel&) = delete;

  bool Enabled() const { return port_ != 0; }
  // The answer to the daemon's question for the channel's password.
  std::string_view Password() const { return password_.view(); }
  // The daemon has its password (monitor thread): it listens next and waits for the channel, whose thread
  // starts now. Only the first call does anything.
  void Open();
  // A sign-in page the server pushed, from the channel or from the daemon's printed line (any thread).
  // Each push is opened once, by whichever source brings it first.
  void TakeSignInPage(PageSource source, const std::string& url);
  // Waits at most `ms` for the channel to report a tunnel address; true when there is one. A stop of the run
  // or the end of its daemon ends the wait as well: the monitor must read on.
  bool WaitForAddress(DWORD ms) const;

 private:
  enum class Outcome {
    Stopped,  // the run is over
    Failed,   // this attempt did not open the channel; another may
    Closed,   // the channel was open and has ended
  };

  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  Outcome Attempt(std::uint64_t listenDeadline);
  // `socket`: the connected SOCKET (its type, without Winsock's header here).
  Outcome Converse(UINT_PTR socket);
  // Waits `ms`; false when the run ended meanwhile.
  bool Pause(DWORD ms) const;
  bool Stopped() const;
  void GiveUp();

  RunTicket ticket_;
  std::uint16_t port_;
  win::SecretText password_;
  win::UniqueHandle stop_;
  win::UniqueHandle address_;
  win::UniqueHandle thread_;
  std::mutex pagesLock_;
  SignInPushes pages_;
};

}  // namespace corvix
