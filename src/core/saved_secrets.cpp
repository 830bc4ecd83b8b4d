/*
 * Turns a secret's kind, fate or refusal into the value name, text number or kind that callers
 * need, and boils a configuration's text down to a short identity. Nothing here reads the registry
 * or keeps state. The identity depends on the order of the lines it takes in, and the lines it
 * skips do not change it.
 */
#include "saved_secrets.h"

namespace corvix {

const char* SecretValueName(SecretKind kind) {
  return kind == SecretKind::Passphrase ? kPassphraseValue : kAuthPasswordValue;
}

unsigned UnusableSecretText(SavedSecretUse use) {
  switch (use) {
    case SavedSecretUse::EarlierVersion:
      return 1515;
    case SavedSecretUse::NotOpened:
      return 1516;
    case SavedSecretUse::TooLong:
      return 1517;
    case SavedSecretUse::Refused:
      return 1518;
    case SavedSecretUse::Loaded:
    case SavedSecretUse::NotSaved:
      break;
  }
  return 0;
}

SecretKind RefusedSecret(const ConnectingLineVerdict& verdict) {
  return verdict.keyPasswordReason || verdict.keyPasswordSummary ? SecretKind::Passphrase : SecretKind::AuthPassword;
}

std::string ConfigIdentity(std::string_view configText) {
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a: a binding, not a protection of its own
  const auto add = [&digest](std::string_view text) {
    for (const char c : text) {
      digest ^= static_cast<unsigned char>(c);
      digest *= 1099511628211ull;
    }
    // Closes each line taken in, so that text moved across a line boundary changes the digest.
    digest ^= '\n';
    digest *= 1099511628211ull;
  };
  bool inCaBlock = false;
  while (!configText.empty()) {
    const std::size_t end = configText.find('\n');
    std::string_view line = configText.substr(0, end);
    configText = end == std::string_view::npos ? std::string_view() : configText.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.substr(0, 2) == "--") line.remove_prefix(2);
    if (line == "<ca>") inCaBlock = true;
    const std::string_view word = line.substr(0, line.find_first_of(" \t"));
    // The flag is raised before this test and lowered after it, so both tag lines count along with
    // the certificate between them.
    if (inCaBlock || word == "remote" || word == "ca") add(line);
    if (line == "</ca>") inCaBlock = false;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // The lowest four bits go last and leading zeros stay, so the text always has 16 digits.
  for (int i = 15; i >= 0; --i, digest >>= 4) text[i] = kHex[digest & 0xF];
  return text;
}

}  // namespace corvix
