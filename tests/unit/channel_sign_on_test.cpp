/*
 * Plays scripted conversations to ChannelSignOn, which follows the sign-on to the daemon's channel
 * and tells its caller what to send. The normal path is AwaitQuestion, AwaitReply, AwaitHold and
 * Open: the question brings SendPassword, the accepted password brings no action, and the hold
 * brings Subscribe. A rejected password ends in Refused. Besides lines and pending text, a step
 * can run out of time, which the second test covers.
 */
#include "channel_sign_on.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvix {
namespace {

using Action = ChannelSignOn::Action;
using Step = ChannelSignOn::Step;

// What the peer sends, piece by piece: text without a line end is offered as it stands after each piece,
// whole lines one by one, as the channel reads them.
struct Piece {
  // Chooses between TakeLine and TakePending. Pending text is offered from its start each time, so
  // "ENTER PASS" is followed by "ENTER PASSWORD:" and not by the missing letters.
  bool line;  // a whole line; otherwise the text received after the last line end
  std::string text;
};

struct SignOnCase {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<Action> actions;  // every action other than None, in order
  Step step;
};

// The daemon's question usually has no line end, so its reply arrives behind it in one line,
// "ENTER PASSWORD:SUCCESS: password is correct". Once the password is sent, the reply must be
// recognised with or without the question in front. Question and reply have to match exactly: a
// trailing blank or extra words leave the step as it was.
TEST(ChannelSignOn, ThePasswordGoesOnlyAtTheQuestionAndTheChannelOpensOnlyOnceTheDaemonWaits) {
  const SignOnCase cases[] = {
      {"the daemon: question, the reply on the same line, its welcome and its hold",
       {{false, "ENTER PASS"},
        {false, "ENTER PASSWORD:"},
        {true, "ENTER PASSWORD:SUCCESS: password is correct"},
        {true, ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info"},
        {true, ">HOLD:Waiting for hold release:0"}},
       {Action::SendPassword, Action::Subscribe},
       Step::Open},
      {"a question with a line end",
       {{true, "ENTER PASSWORD:"}, {true, "SUCCESS: password is correct"}, {true, ">HOLD:Waiting for hold release:0"}},
       {Action::SendPassword, Action::Subscribe},
       Step::Open},
      {"nothing more goes out between the password and the hold",
       {{false, "ENTER PASSWORD:"},
        {true, "ENTER PASSWORD:SUCCESS: password is correct"},
        {true, ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info"},
        {true, ">STATE:1765880000,CONNECTING,,,,,,"}},
       {Action::SendPassword},
       Step::AwaitHold},
      {"refused: not the run's daemon",
       {{false, "ENTER PASSWORD:"}, {true, "ENTER PASSWORD:ERROR: bad password"}},
       {Action::SendPassword, Action::GiveUp},
       Step::Refused},
      {"a peer that says nothing gets nothing", {}, {}, Step::AwaitQuestion},
      {"a peer that claims success unasked gets nothing",
       {{true, "SUCCESS: password is correct"}, {true, ">HOLD:Waiting for hold release:0"}},
       {},
       Step::AwaitQuestion},
      {"a hold before the password was taken releases nothing",
       {{false, "ENTER PASSWORD:"}, {true, "ENTER PASSWORD:>HOLD:Waiting for hold release:0"}},
       {Action::SendPassword},
       Step::AwaitReply},
      {"the question inside other text is no question",
       {{false, "x ENTER PASSWORD:"}, {true, ">INFO:ENTER PASSWORD:"}, {false, "ENTER PASSWORD: "}},
       {},
       Step::AwaitQuestion},
      {"the question is answered once",
       {{false, "ENTER PASSWORD:"}, {false, "ENTER PASSWORD:"}, {true, "ENTER PASSWORD:"}},
       {Action::SendPassword},
       Step::AwaitReply},
      {"a reply that is neither keeps waiting",
       {{false, "ENTER PASSWORD:"},
        {true, "ENTER PASSWORD:SUCCESS: password is correct, or not"},
        {true, ">BYTECOUNT:1,2"}},
       {Action::SendPassword},
       Step::AwaitReply},
      {"once open nothing changes",
       {{false, "ENTER PASSWORD:"},
        {true, "ENTER PASSWORD:SUCCESS: password is correct"},
        {true, ">HOLD:Waiting for hold release:0"},
        {true, "ERROR: bad password"},
        {true, ">HOLD:Waiting for hold release:0"},
        {false, "ENTER PASSWORD:"}},
       {Action::SendPassword, Action::Subscribe},
       Step::Open},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, because a sign-on moves forward and does not start over.
    ChannelSignOn signOn;
    std::vector<Action> actions;
    for (const Piece& piece : c.pieces) {
      const Action action = piece.line ? signOn.TakeLine(piece.text) : signOn.TakePending(piece.text);
      // None is left out, so the list holds just what the caller would have to act on.
      if (action != Action::None) actions.push_back(action);
    }
    EXPECT_EQ(actions, c.actions);
    // Shows progress that gives no action, such as AwaitReply turning into AwaitHold when the
    // password is accepted.
    EXPECT_EQ(signOn.Current(), c.step);
  }
}

// When a step's time is up: a daemon that took the password is released all the same; before that the
// attempt is over.
TEST(ChannelSignOn, TimeUpReleasesOnlyADaemonThatTookThePassword) {
  ChannelSignOn silent;
  // No question came, so no password was sent and there is nothing to release.
  EXPECT_EQ(silent.TimeUp(), Action::GiveUp);
  EXPECT_EQ(silent.Current(), Step::Refused);

  ChannelSignOn noReply;
  noReply.TakePending("ENTER PASSWORD:");
  // The password went out but was never confirmed, which still counts as a failed attempt.
  EXPECT_EQ(noReply.TimeUp(), Action::GiveUp);

  ChannelSignOn noHold;
  noHold.TakePending("ENTER PASSWORD:");
  noHold.TakeLine("ENTER PASSWORD:SUCCESS: password is correct");
  // The password was accepted and just the hold line is missing, so running out of time does what
  // the hold would have done.
  EXPECT_EQ(noHold.TimeUp(), Action::Subscribe);
  EXPECT_EQ(noHold.Current(), Step::Open);
  // Subscribe is given once; neither a late timer nor a late hold repeats it.
  EXPECT_EQ(noHold.TimeUp(), Action::None);
  EXPECT_EQ(noHold.TakeLine(">HOLD:Waiting for hold release:0"), Action::None) << "the session releases it";
}

}  // namespace
}  // namespace corvix
