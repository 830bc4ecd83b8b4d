// The run's questions when they come over the management channel: the daemon names what it needs
// ("Private Key", "Auth", "HTTP Proxy", a confirmation) and takes the answers as commands whose values are
// quoted. Secrets are quoted straight into buffers that are wiped after.
#include <windows.h>

#include "globals.h"
#include "messages.h"
#include "prompts.h"
#include "remembered_answers.h"
#include "run_handles.h"
#include "text.h"

namespace corvix {

using win::SecretText;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPrivateKey = "Private Key";
constexpr std::string_view kAuth = "Auth";

HANDLE ExitEventOf(int index) { return static_cast<HANDLE>(TheTable().records[index].exit_event.load()); }

// "<verb> <quoted type> <quoted value>\r\n", or false when a value cannot go as one argument.
bool SendCommand(const PromptSession::ChannelSend& send, std::string_view verb, std::string_view type,
                 std::string_view value) {
  if (!FitsChannelArgument(type) || !FitsChannelArgument(value)) return false;
  SecretText command;
  command.Reserve(verb.size() + 2 + QuotedArgumentLength(type) + QuotedArgumentLength(value) + kLineEnd.size());
  command.Append(verb);
  command.Append(' ');
  WriteQuotedArgument(type, command.Extend(QuotedArgumentLength(type)));
  command.Append(' ');
  WriteQuotedArgument(value, command.Extend(QuotedArgumentLength(value)));
  command.Append(kLineEnd);
  return send(command.view());
}

}  // namespace

void PromptSession::AnswerChannelRequest(const ChannelRequest& request, const ChannelSend& send) {
  using Kind = ChannelRequest::Kind;
  if (request.kind == Kind::VerificationFailed) {
    // Not a question: the server refused, and may have put its own question to be asked with the next
    // request for the same sign-in.
    if (request.type == kPrivateKey) NoteKeyRefused();
    if (request.type == kAuth) channelDynamic_ = request.dynamic;
    return;
  }
  ConnectionRecord& record = TheTable().records[index_];
  if (AttemptsUsedUp()) {
    // The daemon asks again within the run, but the attempts are used up: the run ends as failed.
    SignalRunExit(record, run_);
    return;
  }
  last_ = PromptOutcome::Answered;
  ++answered_;
  bool sent = true;
  switch (request.kind) {
    case Kind::Password: {
      SecretText secret;
      if (request.type == kPrivateKey) {
        ObtainPassphrase(secret);
      } else {
        Settle(AskQuestion(ExitEventOf(index_), rules_, Question{request.type, false, false}, secret));
      }
      if (last_ == PromptOutcome::Answered) sent = SendCommand(send, "password", request.type, secret.view());
      break;
    }
    case Kind::UsernamePassword:
      ChannelCredentials(request, send);
      return;
    case Kind::NeedOk: {
      SecretText unused;
      const PromptOutcome outcome =
          AskQuestion(ExitEventOf(index_), rules_, Question{request.message, false, true}, unused);
      Settle(outcome);
      if (outcome == PromptOutcome::Stopped) return;
      // Anything but "ok" declines.
      const std::string command = "needok " + request.type + (outcome == PromptOutcome::Answered ? " ok" : " cancel");
      sent = FitsChannelArgument(request.type) && request.type.find(' ') == std::string::npos &&
             send(command + std::string(kLineEnd));
      break;
    }
    case Kind::NeedString: {
      SecretText answer;
      Settle(AskQuestion(ExitEventOf(index_), rules_, Question{request.message, true, false}, answer));
      if (last_ == PromptOutcome::Answered) sent = SendCommand(send, "needstr", request.type, answer.view());
      break;
    }
    case Kind::VerificationFailed:
      break;
  }
  if (!sent && last_ == PromptOutcome::Answered && !StopRequested()) ShowMessageById(1525);
}

void PromptSession::ChannelCredentials(const ChannelRequest& request, const ChannelSend& send) {
  if (request.type == kAuth && channelDynamic_) {
    const ChannelRequest::Dynamic dynamic = std::move(*channelDynamic_);
    channelDynamic_.reset();
    ChannelDynamicAnswer(dynamic, request, send);
    return;
  }
  Credentials credentials;
  bool answered = true;
  if (request.type == kAuth) {
    const std::optional<StaticChallenge>& challenge = request.staticChallenge;
    const bool asked = ObtainCredentials(credentials, request.staticChallenge);
    if (challenge && !asked && last_ == PromptOutcome::Answered) {
      // Saved credentials hold no challenge's answer: it is asked on its own.
      Settle(AskQuestion(ExitEventOf(index_), rules_, Question{challenge->text, challenge->echo, false},
                         credentials.challengeAnswer));
    }
    answered = last_ == PromptOutcome::Answered;
    if (answered && challenge) {
      // The password field carries the password and the challenge's answer together.
      SecretText field;
      const std::size_t length =
          StaticChallengeResponseLength(credentials.password.view(), credentials.challengeAnswer.view());
      WriteStaticChallengeResponse(credentials.password.view(), credentials.challengeAnswer.view(),
                                   field.Extend(length));
      credentials.password.MoveFrom(field);
    }
  } else {
    // A proxy's user name and password: asked each time, never saved.
    Settle(AskCredentials(ExitEventOf(index_), rules_, credentials));
    answered = last_ == PromptOutcome::Answered;
  }
  if (!answered) return;
  SendCredentials(request.type, credentials.username.view(), credentials.password, send);
}

void PromptSession::SendCredentials(const std::string& type, std::string_view username, SecretText& password,
                                    const ChannelSend& send) {
  heldPassword_.MoveFrom(password);
  channelPasswordType_ = type;
  if (!SendCommand(send, "username", type, username)) {
    heldPassword_.Wipe();
    channelPasswordType_.clear();
    if (!StopRequested()) ShowMessageById(1525);
  }
}

void PromptSession::TakeChannelReply(std::string_view reply, const ChannelSend& send) {
  if (channelPasswordType_.empty()) return;
  const std::string taken = "SUCCESS: '" + channelPasswordType_ + "' username entered";
  if (StartsWith(reply, taken)) {
    SecretText password;
    password.MoveFrom(heldPassword_);
    const bool sent = SendCommand(send, "password", channelPasswordType_, password.view());
    channelPasswordType_.clear();
    if (!sent && !StopRequested()) ShowMessageById(1525);
  } else if (StartsWith(reply, "ERROR:")) {
    // The user name was not taken: its password is of no use.
    heldPassword_.Wipe();
    channelPasswordType_.clear();
  }
}

// After a refusal the server asked its own question: the user name is the one it names, the password field
// carries its state and the answer. A one-time answer is never saved.
void PromptSession::ChannelDynamicAnswer(const ChannelRequest::Dynamic& dynamic, const ChannelRequest& request,
                                         const ChannelSend& send) {
  SecretText answer;
  Settle(AskQuestion(ExitEventOf(index_), rules_, Question{dynamic.challenge.text, dynamic.challenge.echo, false},
                     answer));
  if (last_ != PromptOutcome::Answered) return;
  SecretText field;
  const std::size_t length = DynamicChallengeResponseLength(dynamic.state, answer.view());
  WriteDynamicChallengeResponse(dynamic.state, answer.view(), field.Extend(length));
  SendCredentials(request.type, dynamic.username, field, send);
}

}  // namespace corvix
