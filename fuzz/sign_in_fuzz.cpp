// The daemon's questions and sign-in texts: prompts, a server's challenge, a pushed sign-in address, and the
// configuration's sign-in options.
#include "daemon_prompts.h"
#include "fuzz_input.h"
#include "sign_in.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string text = input.Rest();
  for (const bool quiet : {false, true}) {
    // A question may be as long as the whole text, while a challenge's text below must be strictly
    // shorter.
    if (auto prompt = corvix::RecognisePrompt(text, quiet)) FUZZ_ASSERT(prompt->question.size() <= text.size());
  }
  if (auto challenge = corvix::ParseDynamicChallenge(text)) FUZZ_ASSERT(challenge->text.size() < text.size());
  if (auto url = corvix::ParseSignInUrl(text)) FUZZ_ASSERT(corvix::IsWebAddress(*url));
  (void)corvix::ReadSignInOptions(text);
  // Low byte first: 0x41 0x00 becomes 0x0041, and an odd last byte is left out.
  std::u16string wide(text.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) |
                                    (static_cast<unsigned char>(text[2 * i + 1]) << 8));
  // One unit needs at most three UTF-8 bytes; a surrogate pair takes four for two units, which is
  // within the bound.
  FUZZ_ASSERT(corvix::ToUtf8(wide).size() <= wide.size() * 3);
  return 0;
}
