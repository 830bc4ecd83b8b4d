#include "prompts.h"

#include <windows.h>

#include <string>

#include "connection_stop.h"
#include "globals.h"
#include "messages.h"
#include "remembered_answers.h"
#include "run_handles.h"
#include "sign_in_browser.h"

namespace corvix {

using win::SecretText;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEmptyAnswer = "\n";

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

HANDLE ExitEventOf(int index) { return static_cast<HANDLE>(RecordOf(index).exit_event.load()); }

// The "Save password" box, when the machine allows saving.
struct SaveOffer {
  SaveOffer(int index, SecretKind kind) : offered(MayOfferSave()) { choice.note = TakeUnusableSecretNote(index, kind); }
  SaveChoice* Box() { return offered ? &choice : nullptr; }
  bool Ticked(PromptOutcome outcome) const { return offered && choice.ticked && outcome == PromptOutcome::Answered; }
  bool offered;
  SaveChoice choice;
};

}  // namespace

PromptSession::PromptSession(int index, RunId run, ManagementChannel* channel)
    : index_(index), run_(run), channel_(channel) {
  rules_.utf8 = TheTable().older_daemon.load() == 0;
  rules_.limit = TheTable().answer_limit;
  signIn_ = RecordOf(index).sign_in;
}

bool PromptSession::StopRequested() const {
  const HANDLE exitEvent = ExitEventOf(index_);
  return exitEvent && WaitForSingleObject(exitEvent, 0) == WAIT_OBJECT_0;
}

bool PromptSession::AttemptsUsedUp() const {
  return corvix::AttemptsUsedUp(RecordOf(index_), TheSettings().passphrase_attempts_value);
}

void PromptSession::Settle(PromptOutcome outcome) {
  last_ = outcome;
  if (outcome != PromptOutcome::Cancelled) return;
  StopConnection(index_);
  // The daemon may have begun a restart of its own after a refused answer: Cancel ends the run for good.
  RecordOf(index_).restart = false;
}

void PromptSession::Send(std::string_view answer, unsigned failureMessage, std::string_view emptyAnswer) {
  // One write for the answer and its line end: the daemon takes one read of its input as the answer, so a
  // line end written apart could become the next answer.
  SecretText line;
  line.Reserve(answer.size() + kLineEnd.size());
  line.Append(answer);
  line.Append(answer.empty() ? emptyAnswer : kLineEnd);
  const bool written = WriteRunInput(RecordOf(index_), line.view());
  // Once the run is being stopped (Cancel, Disconnect) the daemon may already have gone: no error then.
  if (!written && last_ == PromptOutcome::Answered && !StopRequested()) ShowMessageById(failureMessage);
}

void PromptSession::AnswerPassphrase(PromptKind kind) {
  // An empty answer to the PEM prompt keeps its CR LF; every other empty answer is a bare line feed.
  const std::string_view emptyAnswer = kind == PromptKind::PemPassphrase ? kLineEnd : kEmptyAnswer;
  SecretText passphrase;
  ObtainPassphrase(passphrase);
  Send(passphrase.view(), 1520, emptyAnswer);
}

void PromptSession::ObtainPassphrase(SecretText& passphrase) {
  if (passphraseHeld_) {
    // The daemon forgets the pass phrase whenever the server refuses a password: the key took this one in
    // this run, so it is given again without asking.
    passphrase.Assign(heldPassphrase_.view());
    last_ = PromptOutcome::Answered;
  } else if (!StopRequested() && TakeSavedPassphrase(index_, passphrase, rules_.limit)) {
    last_ = PromptOutcome::Answered;
  } else {
    SaveOffer save(index_, SecretKind::Passphrase);
    const PromptOutcome outcome = AskPassphrase(ExitEventOf(index_), rules_, passphrase, save.Box());
    Settle(outcome);
    NoteTypedAnswer(index_, SecretKind::Passphrase, save.Ticked(outcome), passphrase.view());
  }
  if (last_ == PromptOutcome::Answered && !passphrase.empty()) {
    heldPassphrase_.Assign(passphrase.view());
    passphraseHeld_ = true;
  }
}

void PromptSession::NoteKeyRefused() {
  passphraseHeld_ = false;
  heldPassphrase_.Wipe();
}

void PromptSession::AnswerUsername() {
  Credentials credentials;
  const bool asked = ObtainCredentials(credentials, signIn_.staticChallenge);
  if (asked && signIn_.staticChallenge && last_ == PromptOutcome::Answered) {
    heldChallengeAnswer_.MoveFrom(credentials.challengeAnswer);
    challengeHeld_ = true;
  }
  // The password waits for its own prompt: written at once it could reach the daemon in the same read as
  // the user name.
  heldPassword_.MoveFrom(credentials.password);
  passwordHeld_ = true;
  Send(credentials.username.view(), 1522);
}

bool PromptSession::ObtainCredentials(Credentials& credentials, const std::optional<StaticChallenge>& challenge) {
  if (!StopRequested() && TakeSavedCredentials(index_, credentials, rules_.limit)) {
    // A challenge is never saved: it is asked at its own question.
    last_ = PromptOutcome::Answered;
    return false;
  }
  SaveOffer save(index_, SecretKind::AuthPassword);
  ChallengeField field;
  if (challenge) field = ChallengeField{challenge->text, challenge->echo};
  const PromptOutcome outcome =
      AskCredentials(ExitEventOf(index_), rules_, credentials, challenge ? &field : nullptr, save.Box());
  Settle(outcome);
  NoteTypedAnswer(index_, SecretKind::AuthPassword, save.Ticked(outcome), credentials.password.view(),
                  std::string(credentials.username.view()));
  return true;
}

void PromptSession::AnswerPassword(const std::string& question) {
  if (!passwordHeld_) {
    // The user name came from elsewhere (an auth file): the password is asked on its own.
    AnswerQuestion(question, false);
    return;
  }
  passwordHeld_ = false;
  SecretText password;
  password.MoveFrom(heldPassword_);
  Send(password.view(), 1523);
}

void PromptSession::AnswerChallenge(const std::string& question) {
  if (challengeHeld_) {
    challengeHeld_ = false;
    SecretText answer;
    answer.MoveFrom(heldChallengeAnswer_);
    Send(answer.view(), 1525);
    return;
  }
  // The server's own question after a refusal, or the configuration's when the password came from a file.
  bool echo = false;
  if (dynamic_ && question == dynamic_->text) {
    echo = dynamic_->echo;
  } else if (signIn_.staticChallenge && question == signIn_.staticChallenge->text) {
    echo = signIn_.staticChallenge->echo;
  }
  AnswerQuestion(question, echo);
}

void PromptSession::AnswerNeedOk(const std::string& question) {
  SecretText unused;
  const PromptOutcome outcome = AskQuestion(ExitEventOf(index_), rules_, Question{question, false, true}, unused);
  Settle(outcome);
  // Anything but "ok" declines; an empty answer would count as "ok".
  Send(outcome == PromptOutcome::Answered ? "ok" : "cancel", 1525);
}

void PromptSession::AnswerQuestion(const std::string& question, bool echo) {
  SecretText answer;
  Settle(AskQuestion(ExitEventOf(index_), rules_, Question{question, echo, false}, answer));
  Send(answer.view(), 1525);
}

void PromptSession::Answer(PromptKind kind, const std::string& question) {
  switch (kind) {
    case PromptKind::ManagementPassword:
      // The program's own channel: answered with its password, never shown. A channel the configuration
      // opened itself asks its user.
      if (channel_ && channel_->Enabled()) {
        Send(channel_->Password(), 1525);
        channel_->Open();
      } else {
        AnswerQuestion(question, false);
      }
      break;
    case PromptKind::PemPassphrase:
    case PromptKind::PrivateKeyPassword:
      AnswerPassphrase(kind);
      break;
    case PromptKind::AuthUsername:
      AnswerUsername();
      break;
    case PromptKind::AuthPassword:
      AnswerPassword(question);
      break;
    case PromptKind::Challenge:
      AnswerChallenge(question);
      break;
    case PromptKind::NeedOk:
      AnswerNeedOk(question);
      break;
    case PromptKind::Username:
    case PromptKind::Secret:
      AnswerQuestion(question, PromptEchoes(kind));
      break;
  }
}

bool PromptSession::Offer(DaemonLineBuffer& text, bool quiet) {
  if (text.CarryOver().empty()) return false;
  const std::optional<DaemonPrompt> prompt = RecognisePrompt(text.CarryOver(), quiet);
  ConnectionRecord& record = RecordOf(index_);
  if (!prompt) {
    // The daemon waits after text that is no question we know: a stop must close its input to end it.
    if (quiet) MarkUnansweredPrompt(record);
    return false;
  }
  text.ClearCarryOver();
  // The password and the challenge typed with the user name belong to the attempt that asked for it.
  const bool continuesSignIn = (prompt->kind == PromptKind::AuthPassword && passwordHeld_) ||
                               (prompt->kind == PromptKind::Challenge && challengeHeld_);
  if (!continuesSignIn && AttemptsUsedUp()) {
    // The daemon asks again within the run, but the attempts are used up: the run ends as failed.
    MarkUnansweredPrompt(record);
    SignalRunExit(record, run_);
    return true;
  }
  last_ = PromptOutcome::Answered;
  Answer(prompt->kind, prompt->question);
  ++answered_;
  return true;
}

void PromptSession::NoteLine(std::string_view line) {
  if (std::optional<DynamicChallenge> challenge = ParseDynamicChallenge(line)) {
    dynamic_ = std::move(challenge);
    return;
  }
  const std::optional<std::string> url = ParseSignInUrl(line);
  if (!url) return;
  // The channel may bring the same push: the page opens once.
  if (channel_) {
    channel_->TakeSignInPage(PageSource::Output, *url);
  } else {
    OpenSignInPage(index_, *url);
  }
}

}  // namespace corvix
