// What comes back on the interactive service's pipe, the input's bytes read as UTF-16: a reply is either
// the service's success with a process id or a failure with a text to show, never both, never neither.
#include <string>

#include "fuzz_input.h"
#include "service_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string bytes = input.Rest();
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  if (auto reply = corvix::ParseServiceReply(text)) {
    if (reply->code == 0) {
      FUZZ_ASSERT(reply->processId != 0 && reply->function.empty() && reply->message.empty());
    } else {
      FUZZ_ASSERT(reply->processId == 0 && !reply->function.empty());
      const std::u16string shown = corvix::ServiceFailureText(*reply);
      FUZZ_ASSERT(!shown.empty() && shown.size() < text.size());
      for (const char16_t end : {shown.front(), shown.back()}) FUZZ_ASSERT(end != u'\r' && end != u'\n');
      FUZZ_ASSERT(shown.find(u'\0') == std::u16string::npos);
    }
  }
  // The same text as the three fields of a startup message: three NULs, the last one at the end.
  const std::size_t third = text.size() / 3;
  const std::u16string message = corvix::ServiceStartupMessage(std::u16string_view(text).substr(0, third),
                                                               std::u16string_view(text).substr(third, third),
                                                               std::u16string_view(text).substr(2 * third));
  std::size_t nuls = 0;
  for (const char16_t c : message) nuls += c == u'\0';
  FUZZ_ASSERT(nuls == 3 && !message.empty() && message.back() == u'\0' && message.size() <= text.size() + 3);
  return 0;
}
