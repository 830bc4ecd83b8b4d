/*
 * Runs the sign-on as a small state machine that does no sending itself. Each call takes received
 * text or an expired wait, may move step_ forward, and returns what the caller must do next. No
 * step leads back to AwaitQuestion, so SendPassword is returned at most once per object.
 */
#include "channel_sign_on.h"

#include "management_lines.h"

namespace corvix {

ChannelSignOn::Action ChannelSignOn::TakePending(std::string_view pending) {
  if (step_ != Step::AwaitQuestion || pending != kChannelPasswordQuestion) return Action::None;
  step_ = Step::AwaitReply;
  return Action::SendPassword;
}

ChannelSignOn::Action ChannelSignOn::TakeLine(std::string_view line) {
  switch (step_) {
    case Step::AwaitQuestion:
      // A daemon that ends its question with a line end asks all the same.
      return TakePending(line);
    case Step::AwaitReply:
      // The reply follows the question on the same line.
      if (line.substr(0, kChannelPasswordQuestion.size()) == kChannelPasswordQuestion) {
        line.remove_prefix(kChannelPasswordQuestion.size());
      }
      if (IsPasswordAccepted(line)) {
        step_ = Step::AwaitHold;
      } else if (IsPasswordRefused(line)) {
        step_ = Step::Refused;
        return Action::GiveUp;
      }
      return Action::None;
    case Step::AwaitHold:
      if (!IsHoldRequest(line)) return Action::None;
      step_ = Step::Open;
      return Action::Subscribe;
    case Step::Open:
    case Step::Refused:
      return Action::None;
  }
  return Action::None;
}

ChannelSignOn::Action ChannelSignOn::TimeUp() {
  if (step_ == Step::AwaitHold) {
    step_ = Step::Open;
    return Action::Subscribe;
  }
  // A timeout before the password was taken ends in Refused, which no call leaves; a further
  // TimeUp returns GiveUp again.
  if (step_ == Step::Open) return Action::None;
  step_ = Step::Refused;
  return Action::GiveUp;
}

}  // namespace corvix
