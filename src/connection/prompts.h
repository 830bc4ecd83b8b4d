#pragma once
// Answers the daemon's questions for one run. The daemon prints a question without a line end and waits on
// its standard input: the line reader offers every unfinished piece of output here first. A question that is
// recognised is asked in a dialog (or answered from what this run already holds, or from a saved password),
// the answer goes to the daemon as one line, and the text is emptied so that the question is neither logged
// nor shown. What the run holds (a password typed with the user name, a challenge's answer) is wiped when
// the run ends. Cancel ends the run, and a run that used up its attempts inside one daemon is ended too.
// A pass phrase the key took is given again when the daemon asks for it once more in the same run.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "channel_requests.h"

#include "daemon_prompts.h"
#include "line_reader.h"
#include "management_channel.h"
#include "prompt_dialogs.h"
#include "run_lifecycle.h"
#include "sign_in.h"

namespace corvix {

class PromptSession {
 public:
  // `channel`: the run's management channel, whose password the daemon asks for first.
  PromptSession(int index, RunId run, ManagementChannel* channel = nullptr);
  PromptSession(const PromptSession&) = delete;
  PromptSession& operator=(const PromptSession&) = delete;

  // Answers the question at the start of `text`, if there is one; `quiet` when the daemon has printed
  // nothing since. True when it answered (the text is then empty).
  bool Offer(DaemonLineBuffer& text, bool quiet);

  // A line of the run's output: a server's challenge is remembered for its question, a sign-in in the
  // browser is opened there.
  void NoteLine(std::string_view line);

  // The key refused the pass phrase given last: the next question for it is asked again.
  void NoteKeyRefused();

  // A question the daemon asked over its management channel (a daemon the service started, whose channel is
  // the whole conversation): asked through the same dialogs and by the same rules of the run, and answered
  // with the channel's commands through `send`.
  using ChannelSend = std::function<bool(std::string_view)>;
  void AnswerChannelRequest(const ChannelRequest& request, const ChannelSend& send);

  // The daemon's reply to a command over the channel ("SUCCESS: ..." or "ERROR: ..."). The daemon takes a
  // password only after it has answered the user name sent before it (written together, the second
  // command is lost), so the password waits for that reply.
  void TakeChannelReply(std::string_view reply, const ChannelSend& send);

  // Answered questions so far: each begins a new attempt for the failure count.
  unsigned Attempt() const { return answered_; }

 private:
  void Answer(PromptKind kind, const std::string& question);
  void AnswerPassphrase(PromptKind kind);
  void ObtainPassphrase(win::SecretText& passphrase);
  // The user name and password (saved, or asked with the challenge's field when there is one). True when
  // the dialog asked them.
  bool ObtainCredentials(Credentials& credentials, const std::optional<StaticChallenge>& challenge);
  void ChannelCredentials(const ChannelRequest& request, const ChannelSend& send);
  // Sends the user name; the password is held until the daemon has taken it.
  void SendCredentials(const std::string& type, std::string_view username, win::SecretText& password,
                       const ChannelSend& send);
  void ChannelDynamicAnswer(const ChannelRequest::Dynamic& dynamic, const ChannelRequest& request,
                            const ChannelSend& send);
  void AnswerUsername();
  void AnswerPassword(const std::string& question);
  void AnswerChallenge(const std::string& question);
  void AnswerNeedOk(const std::string& question);
  void AnswerQuestion(const std::string& question, bool echo);

  // Cancel or a failed dialog ends the run without a restart; a stop ends the dialog without a message.
  void Settle(PromptOutcome outcome);
  // Writes the answer and its CR LF in one write; an empty answer is `emptyAnswer` alone.
  void Send(std::string_view answer, unsigned failureMessage, std::string_view emptyAnswer = "\n");
  bool StopRequested() const;
  // A daemon that asks again in the same run after the attempts are used up is ended here.
  bool AttemptsUsedUp() const;

  int index_;
  RunId run_;
  ManagementChannel* channel_;
  AnswerRules rules_;
  SignInOptions signIn_;
  std::optional<DynamicChallenge> dynamic_;
  std::optional<ChannelRequest::Dynamic> channelDynamic_;  // the server's question after a refusal
  std::string channelPasswordType_;  // the type whose password (in heldPassword_) waits for the user name's reply
  win::SecretText heldPassword_;
  win::SecretText heldChallengeAnswer_;
  win::SecretText heldPassphrase_;  // the pass phrase given last, until the key refuses it
  bool passphraseHeld_ = false;
  bool passwordHeld_ = false;
  bool challengeHeld_ = false;
  PromptOutcome last_ = PromptOutcome::Answered;
  unsigned answered_ = 0;
};

}  // namespace corvix
