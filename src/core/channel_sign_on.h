#pragma once
// The opening of the daemon's management channel as the bytes tell it: the daemon asks for the password
// (a question without a line end), the channel answers, the daemon accepts or refuses, and then says that
// it waits for the channel's release. Whatever else arrives before is read as hostile input and means
// nothing; the caller bounds each wait.
//
// Nothing goes to the daemon between the password and its hold line: the daemon drops whatever output it
// has not sent yet when a command arrives, and the hold line would be lost with it.
#include <string_view>

namespace corvix {

class ChannelSignOn {
 public:
  enum class Step {
    AwaitQuestion,  // connected; the daemon has not asked yet
    AwaitReply,     // the password went out
    AwaitHold,      // the password was taken
    Open,           // the channel subscribed and released the daemon
    Refused,        // the peer refused the run's own password: it is not the run's daemon
  };
  enum class Action {
    None,
    SendPassword,
    Subscribe,  // subscribe and release the daemon's hold: the channel is open
    GiveUp,
  };

  Step Current() const { return step_; }

  // Text received after the last line end: the daemon's question is the whole of it.
  Action TakePending(std::string_view pending);
  // A whole line.
  Action TakeLine(std::string_view line);
  // The wait of the current step is over. A daemon that took the password but never said that it waits is
  // released all the same: a release it does not need changes nothing.
  Action TimeUp();

 private:
  Step step_ = Step::AwaitQuestion;
};

}  // namespace corvix
