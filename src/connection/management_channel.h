#pragma once
// The daemon's management channel for one run. The daemon listens on a loopback port the start chose, reads
// the channel's password (fresh for each run) at its first prompt on its standard input, and then waits
// until the channel releases it, whatever its verbosity. The channel connects once the password went to the
// daemon, checks that the other end of its connection is the daemon's, and gives the password only when the
// daemon asks. Over it come the run's byte counters, the tunnel's addresses, a sign-in page and a server's
// question while it holds the sign-in pending; the user's own secrets never go over it.
//
// The channel has no thread of its own: the run's thread serves it while it waits for the daemon's output
// (Event, WaitMs and Serve), so a run costs one thread however many ways its daemon talks.
//
// The channel is never the reason a run stalls: every wait is bounded, and a channel that cannot be opened
// after a few attempts is reported in the run's window while the run is started again without one (its
// daemon, still waiting for the release, has done nothing yet).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "channel_sign_on.h"
#include "loopback_socket.h"
#include "run_threads.h"
#include "secret_text.h"
#include "sign_in_pushes.h"
#include "unique_handle.h"

namespace corvix {

// A fresh password for each run, from the system's random source; never written anywhere but the daemon's
// input and the channel. Left empty when the system gives no random bytes.
void MakeChannelPassword(win::SecretText& password);

class ChannelSession;
class ManagementChannel {
 public:
  // `port` 0: the run has no channel, and nothing here does anything but pass sign-in pages on.
  ManagementChannel(RunTicket ticket, std::uint16_t port);
  ~ManagementChannel();
  ManagementChannel(const ManagementChannel&) = delete;
  ManagementChannel& operator=(const ManagementChannel&) = delete;

  bool Enabled() const { return port_ != 0; }
  // The answer to the daemon's question for the channel's password.
  std::string_view Password() const { return password_.view(); }
  // The daemon has its password: it listens next and waits for the channel, which connects from now on.
  // Only the first call does anything.
  void Open();
  // A sign-in page the server pushed, from the channel or from the daemon's printed line. Each push is
  // opened once, by whichever source brings it first.
  void TakeSignInPage(PageSource source, const std::string& url);
  // Serves the channel for at most `ms` until it reports a tunnel address; true when there is one. A stop
  // of the run or the end of its daemon ends the wait as well: the daemon's output must be read on.
  bool WaitForAddress(DWORD ms);

  // For the run's thread, which waits on the daemon's output: the handle that is set when the channel has
  // something to do (null when it waits for time alone or is over), at most how long until it must be
  // served anyway (INFINITE when never), and the serving, after either. Serving never blocks but for a
  // question the server asks, whose dialog closes with the daemon.
  HANDLE Event() const { return event_.get(); }
  DWORD WaitMs() const;
  void Serve();

 private:
  struct Connection;  // one connection to the daemon and what goes over it

  enum class Phase {
    Idle,        // not opened, or no channel
    Pausing,     // until deadline_: then connects (or begins a new attempt with `retry_`)
    Connecting,  // a connection is being made, until deadline_ at most
    SigningOn,   // the password and the subscriptions, each step until deadline_ at most
    Open,        // the daemon's notices, as they come
    Over,        // closed, or given up
  };

  void BeginAttempt();
  void TryConnect();
  void ConnectFailed();
  void AttemptFailed();
  void Connected();
  // Reads what the connection holds; false when this connection is over.
  bool ReadNotices();
  // Carries out what the sign-on asks for; false when the attempt is over.
  bool Act(ChannelSignOn::Action action);
  void Close();
  void PauseUntil(ULONGLONG deadline, bool retry);
  void GiveUp();

  RunTicket ticket_;
  std::uint16_t port_;
  win::SecretText password_;
  win::UniqueHandle address_;
  Phase phase_ = Phase::Idle;
  bool retry_ = false;
  int attempt_ = 0;
  ULONGLONG deadline_ = 0;
  ULONGLONG listenDeadline_ = 0;
  DWORD pause_ = 0;
  std::unique_ptr<WinsockUse> winsock_;
  std::unique_ptr<Connection> connection_;
  UniqueSocket attemptSocket_;  // a connection being made
  win::UniqueHandle event_;
  SignInPushes pages_;
};

}  // namespace corvix
