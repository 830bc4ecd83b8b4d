// What a daemon whose channel is the whole conversation sends, split into lines as the channel reads them,
// and each line as a log line, a fatal error, a question and a proxy question; the answers built from what
// was read stay within their lengths and reach the daemon as one argument each.
#include <string>
#include <vector>

#include "channel_requests.h"
#include "fuzz_input.h"
#include "management_lines.h"

namespace {

// Quotes `value` into a buffer of exactly its length (the sanitizer sees any write past it) and reads it
// back as the daemon does: the escapes undone, a double quote only at the ends.
void CheckQuoted(std::string_view value) {
  std::vector<char> quoted(corvix::QuotedArgumentLength(value));
  corvix::WriteQuotedArgument(value, quoted.data());
  FUZZ_ASSERT(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  std::string back;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\') {
      ++i;
      FUZZ_ASSERT(i + 1 < quoted.size() && (quoted[i] == '\\' || quoted[i] == '"'));
    } else {
      FUZZ_ASSERT(quoted[i] != '"');
    }
    back += quoted[i];
  }
  FUZZ_ASSERT(back == value);
}

void CheckResponses(std::string_view first, std::string_view second) {
  std::vector<char> staticResponse(corvix::StaticChallengeResponseLength(first, second));
  corvix::WriteStaticChallengeResponse(first, second, staticResponse.data());
  std::vector<char> dynamicResponse(corvix::DynamicChallengeResponseLength(first, second));
  corvix::WriteDynamicChallengeResponse(first, second, dynamicResponse.data());
  FUZZ_ASSERT(std::string_view(dynamicResponse.data(), dynamicResponse.size()).substr(0, 6) == "CRV1::");
  CheckQuoted(std::string_view(staticResponse.data(), staticResponse.size()));
  CheckQuoted(std::string_view(dynamicResponse.data(), dynamicResponse.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string text = input.Rest();
  corvix::ChannelLineSplitter splitter;
  splitter.Add(text, [](std::string_view line) {
    if (auto log = corvix::ParseChannelLogLine(line)) {
      FUZZ_ASSERT(log->text.size() < line.size() && log->flags.size() < line.size());
      for (const char c : log->flags) FUZZ_ASSERT(c >= 'A' && c <= 'Z');
    }
    if (auto fatal = corvix::ParseChannelFatal(line)) FUZZ_ASSERT(fatal->size() < line.size());
    if (auto request = corvix::ParseChannelRequest(line)) {
      FUZZ_ASSERT(!request->type.empty() && request->type.size() < line.size());
      FUZZ_ASSERT(corvix::FitsChannelArgument(request->type));
      CheckQuoted(request->type);
      if (request->staticChallenge) FUZZ_ASSERT(request->kind == corvix::ChannelRequest::Kind::UsernamePassword);
      if (request->dynamic) {
        FUZZ_ASSERT(request->kind == corvix::ChannelRequest::Kind::VerificationFailed);
        FUZZ_ASSERT(!request->dynamic->state.empty() && corvix::FitsChannelArgument(request->dynamic->state));
        FUZZ_ASSERT(corvix::FitsChannelArgument(request->dynamic->username));
        CheckResponses(request->dynamic->state, request->dynamic->challenge.text);
      }
    }
    if (auto proxy = corvix::ParseProxyRequest(line)) {
      FUZZ_ASSERT(proxy->connection > 0 && !proxy->host.empty() && proxy->host.size() <= 255);
    }
    CheckQuoted(line);
    CheckResponses(line.substr(0, line.size() / 2), line.substr(line.size() / 2));
  });
  return 0;
}
