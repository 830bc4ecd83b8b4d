#pragma once
// What an open management channel does with the daemon's notices, whichever way its daemon was started: the
// byte counters, the tunnel's states and addresses, a hold (released at once), a sign-in page and a
// server's text question.
#include <windows.h>

#include <functional>
#include <string_view>

#include "run_threads.h"

namespace corvix {

class ManagementChannel;

class ChannelSession {
 public:
  // `send` writes a command to the channel. `stop` ends a question's dialog; `address` is set once the
  // tunnel has an address and reset when the daemon begins again (may be null).
  ChannelSession(ManagementChannel& channel, RunTicket ticket, std::function<bool(std::string_view)> send,
                 HANDLE stop, HANDLE address)
      : channel_(channel), ticket_(ticket), send_(std::move(send)), stop_(stop), address_(address) {}

  // A notice of the daemon's. False when the channel is to end: a write failed, or the user cancelled a
  // question (the run is being stopped).
  bool Line(std::string_view line);
  // Only the addresses a state line carries (a first look at lines that came together).
  void TakeAddresses(std::string_view line);

 private:
  bool AnswerChallenge(std::string_view line);

  ManagementChannel& channel_;
  RunTicket ticket_;
  std::function<bool(std::string_view)> send_;
  HANDLE stop_;
  HANDLE address_;
};

}  // namespace corvix
