/*
 * Decides whether text the daemon has left without a line end is a question, and of which kind.
 * The tests run from certain to vague: fixed wordings first, then challenges, confirmations and
 * general "Enter ..." forms, and last anything ending in a colon. The vague ones wait for `quiet`,
 * because more text may still follow.
 */
#include "daemon_prompts.h"

#include "management_lines.h"
#include "text.h"

namespace corvix {

namespace {

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  // Adding on the left avoids an unsigned underflow when `part` is longer than `text`; the loop
  // then never runs.
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (TextEqualsIgnoreCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

// "NEED-OK|token-insertion-request|label:": what is to be confirmed, and for what.
std::string NeedOkQuestion(std::string_view text) {
  // The caller has checked both the prefix and the closing colon, so neither removal can run past
  // the text. The example above becomes "token-insertion-request: label".
  text.remove_prefix(kNeedOkPrompt.size());
  text.remove_suffix(1);  // the colon
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, bar)) + ": " + std::string(text.substr(bar + 1));
}

}  // namespace

std::optional<DaemonPrompt> RecognisePrompt(std::string_view unfinished, bool quiet) {
  struct Fixed {
    std::string_view text;
    PromptKind kind;
  };
  static constexpr Fixed kFixed[] = {
      {kPemPassphrasePrompt, PromptKind::PemPassphrase},
      {kPrivateKeyPasswordPrompt, PromptKind::PrivateKeyPassword},
      {kAuthUsernamePrompt, PromptKind::AuthUsername},
      {kAuthPasswordPrompt, PromptKind::AuthPassword},
      {kManagementPasswordPrompt, PromptKind::ManagementPassword},
  };
  for (const Fixed& fixed : kFixed) {
    // Only the start has to match, so text after the wording, even a line end, does not prevent
    // recognition; the question returned is the fixed wording alone.
    if (StartsWith(unfinished, fixed.text)) return DaemonPrompt{fixed.kind, std::string(fixed.text)};
  }
  // A line end means the text is output, not a question.
  if (unfinished.find('\n') != std::string_view::npos) return std::nullopt;
  const std::string_view text = TrimEnd(unfinished);
  // Tested on the untrimmed text because the prefix ends in a blank: a bare "CHALLENGE: " would
  // lose it in trimming and pass for an ordinary question.
  if (StartsWith(unfinished, kChallengePrompt)) {
    if (!quiet) return std::nullopt;
    return DaemonPrompt{PromptKind::Challenge, std::string(TrimEnd(unfinished.substr(kChallengePrompt.size())))};
  }
  if (text.empty() || text.back() != ':') return std::nullopt;
  if (StartsWith(text, kNeedOkPrompt)) return DaemonPrompt{PromptKind::NeedOk, NeedOkQuestion(text)};
  // The daemon's other questions: "Enter <what> Username:" and "Enter <what> Password:" (a proxy, a token).
  const bool enter = StartsWith(text, "Enter ");
  if (enter && EndsWith(text, " Username:")) return DaemonPrompt{PromptKind::Username, std::string(text)};
  if (enter && EndsWith(text, "Password:")) return DaemonPrompt{PromptKind::Secret, std::string(text)};
  if (!quiet) return std::nullopt;
  // Anything that does not mention a user name counts as secret, so an unknown question never
  // shows its answer as typed.
  const PromptKind kind = ContainsIgnoreCase(text, "username") ? PromptKind::Username : PromptKind::Secret;
  return DaemonPrompt{kind, std::string(text)};
}

bool PromptEchoes(PromptKind kind) { return kind == PromptKind::AuthUsername || kind == PromptKind::Username; }

}  // namespace corvix
