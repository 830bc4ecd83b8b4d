// What the daemon's management channel sends, split into lines as the channel reads it, and each line as
// counters, a state, a text question, a sign-in page, the channel's sign-on; the totals kept from the
// counters never go back, and a sign-in page is always a web address.
#include "channel_sign_on.h"
#include "fuzz_input.h"
#include "management_lines.h"
#include "sign_in.h"
#include "remote_command.h"
#include "traffic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string text = input.Rest();
  corvix::ChannelLineSplitter splitter;
  corvix::TrafficMeter meter;
  std::uint64_t now = 0;
  std::uint64_t lastReceived = 0;
  std::uint64_t lastSent = 0;
  corvix::ChannelSignOn signOn;
  splitter.Add(text, [&](std::string_view line) {
    (void)signOn.TakeLine(line);
    FUZZ_ASSERT(line.size() <= corvix::kMaxChannelLine);
    if (auto count = corvix::ParseByteCount(line)) {
      meter.Sample(*count, now += 1000);
      FUZZ_ASSERT(meter.Received() >= lastReceived && meter.Sent() >= lastSent);
      FUZZ_ASSERT(meter.ReceivedRate() >= 0.0 && meter.SentRate() >= 0.0);
      lastReceived = meter.Received();
      lastSent = meter.Sent();
      (void)corvix::FormatByteSize(meter.Received());
      (void)corvix::FormatByteRate(meter.ReceivedRate());
    }
    if (auto state = corvix::ParseStateLine(line)) {
      FUZZ_ASSERT(state->ipv4.size() <= 64 && state->ipv6.size() <= 64);
      FUZZ_ASSERT(state->ipv4.find(':') == std::string::npos);
    }
    if (auto challenge = corvix::ParseTextChallenge(line)) FUZZ_ASSERT(challenge->text.size() < line.size());
    if (auto url = corvix::ParseSignInPage(line)) FUZZ_ASSERT(corvix::IsWebAddress(*url));
    (void)corvix::IsHoldRequest(line);
  });
  (void)signOn.TakePending(splitter.Pending());
  FUZZ_ASSERT(corvix::Base64(text).size() == (text.size() + 2) / 3 * 4);
  return 0;
}
