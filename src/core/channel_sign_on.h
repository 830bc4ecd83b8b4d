#pragma once
// The opening of the daemon's management channel as the bytes tell it: the daemon asks for the password
// (a question without a line end), the channel answers, and the daemon accepts or refuses. Whatever else
// arrives before is read as hostile input and means nothing; the caller bounds each wait.
#include <string_view>

namespace corvix {

class ChannelSignOn {
 public:
  enum class Step {
    AwaitQuestion,  // connected; the daemon has not asked yet
    AwaitReply,     // the password went out
    Accepted,
    Refused,  // the peer refused the run's own password: it is not the run's daemon
  };
  enum class Action {
    None,
    SendPassword,
    Subscribe,  // the password was taken: the channel is open
    GiveUp,
  };

  Step Current() const { return step_; }

  // Text received after the last line end: the daemon's question is the whole of it.
  Action TakePending(std::string_view pending);
  // A whole line.
  Action TakeLine(std::string_view line);

 private:
  Step step_ = Step::AwaitQuestion;
};

}  // namespace corvix
