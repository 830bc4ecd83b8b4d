#include "channel_session.h"

#include <string>

#include "base64.h"
#include "connection_stop.h"
#include "globals.h"
#include "management_channel.h"
#include "management_lines.h"
#include "prompt_dialogs.h"
#include "secret_text.h"
#include "traffic_readings.h"

namespace corvix {

using win::SecretText;

namespace {

constexpr std::string_view kHoldRelease = "hold release\r\n";
constexpr std::string_view kLineEnd = "\r\n";

ConnectionRecord& RecordOf(int index) { return TheTable().records[index]; }

}  // namespace

bool ChannelSession::Line(std::string_view line) {
  if (const std::optional<ByteCount> count = ParseByteCount(line)) {
    TakeTrafficReading(ticket_.index, *count);
    return true;
  }
  if (const std::optional<TunnelState> state = ParseStateLine(line)) {
    ConnectionRecord& record = RecordOf(ticket_.index);
    if (state->name == "RECONNECTING") {
      // The daemon begins again inside the run: the next tunnel may get other addresses.
      record.ip.Set(std::string());
      record.ip6.Set(std::string());
      if (address_) ResetEvent(address_);
      RefreshTray();
      return true;
    }
    TakeAddresses(line);
    return true;
  }
  // A later hold is released too, however it came: the channel never keeps the daemon waiting.
  if (IsHoldRequest(line)) return send_(kHoldRelease);
  if (const std::optional<std::string> url = ParseSignInPage(line)) {
    channel_.TakeSignInPage(PageSource::Channel, *url);
    return true;
  }
  return AnswerChallenge(line);
}

void ChannelSession::TakeAddresses(std::string_view line) {
  const std::optional<TunnelState> state = ParseStateLine(line);
  if (!state || (state->name != "ASSIGN_IP" && state->name != "CONNECTED")) return;
  ConnectionRecord& record = RecordOf(ticket_.index);
  // The daemon's printed address line, where there is one, stays the address shown.
  if (!state->ipv4.empty()) record.ip.SetIfEmpty(state->ipv4.substr(0, 15));
  if (!state->ipv6.empty()) record.ip6.Set(state->ipv6);
  if ((!state->ipv4.empty() || !state->ipv6.empty()) && address_) SetEvent(address_);
}

// The server holds the sign-in pending and asks a question: the answer goes back over the channel, in
// base64 as the daemon takes it. Cancel ends the run.
bool ChannelSession::AnswerChallenge(std::string_view line) {
  const std::optional<TextChallenge> challenge = ParseTextChallenge(line);
  if (!challenge) return true;
  AnswerRules rules;
  rules.utf8 = TheTable().older_daemon.load() == 0;
  rules.limit = TheTable().answer_limit;
  SecretText answer;
  const PromptOutcome outcome = AskQuestion(stop_, rules, Question{challenge->text, challenge->echo, false}, answer);
  if (outcome == PromptOutcome::Cancelled) {
    StopConnection(ticket_.index);
    RecordOf(ticket_.index).restart = false;
    return false;
  }
  if (outcome != PromptOutcome::Answered) return false;
  constexpr std::string_view kVerb = "cr-response ";
  SecretText command;
  command.Reserve(kVerb.size() + Base64Length(answer.size()) + kLineEnd.size());
  command.Append(kVerb);
  EncodeBase64(answer.view(), command.Extend(Base64Length(answer.size())));
  command.Append(kLineEnd);
  return send_(command.view());
}

}  // namespace corvix
