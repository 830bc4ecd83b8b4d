/*
 * Reads the sign-in settings out of a configuration's text and picks sign-in requests out of the
 * daemon's output. Configuration lines pass through SplitWords into one SignInOptions, where a
 * later `verb` or `static-challenge` replaces an earlier one while the flags, once set, stay set.
 * Output lines yield a challenge or an address, or nothing when the expected form is missing; an
 * address must also pass IsWebAddress. No state is kept between calls.
 */
#include "sign_in.h"

#include <algorithm>
#include <vector>

#include "daemon_message.h"
#include "text.h"

namespace corvix {

namespace {

constexpr std::size_t kMaxUrl = 2048;

// The words of a configuration line, as the daemon splits them.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) {
        // A closing quote does not end the word: a"b c"d is the one word ab cd.
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
        // A backslash escapes only inside double quotes; elsewhere, or as the line's last
        // character, it is kept as text.
        word += line[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      // Set even before a character is added, so that "" counts as an empty word and the word
      // counts checked later stay right.
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if ((c == '#' || c == ';') && !inWord) {
      // Only at the start of a word: a#b remains one word.
      break;
    } else {
      word += c;
      inWord = true;
    }
  }
  // The last word has no blank after it; a quote left open ends here too.
  if (inWord) words.push_back(std::move(word));
  return words;
}

// The level as the daemon reads it: the leading digits (after one sign), a negative level or none is 0.
int VerbosityOf(std::string_view text) {
  constexpr int kHighest = 1000;  // far above any level the daemon knows; keeps the sum small
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int level = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Capped at each digit, so the product cannot overflow: 99999 runs 9, 99, 999, 1000, 1000.
    level = std::min(level * 10 + (c - '0'), kHighest);
  }
  return negative ? 0 : level;
}

}  // namespace

bool ReadSignInOption(std::string_view line, SignInOptions& options) {
  std::vector<std::string> words = SplitWords(line);
  if (words.empty()) return false;
  std::string_view option = words[0];
  if (StartsWith(option, "--")) option.remove_prefix(2);
  if (option == "auth-retry") {
    options.setsAuthRetry = true;
    return true;
  }
  if (option == "management") {
    options.setsManagement = true;
    return true;
  }
  // With another number of words the line falls through to false and the options stay as they
  // were.
  if (option == "verb" && words.size() == 2) {
    options.verb = VerbosityOf(words[1]);
    return true;
  }
  if (option == "log" || option == "log-append") {
    options.setsLog = true;
    return true;
  }
  if (option == "static-challenge" && words.size() == 3) {
    options.staticChallenge = StaticChallenge{words[1], words[2] == "1"};
    return true;
  }
  return false;
}

bool PrintsPushedInfo(const SignInOptions& options) {
  // The daemon prints a pushed sign-in page at verbosity 3 and above.
  constexpr int kPushedInfoVerb = 3;
  return options.verb >= kPushedInfoVerb && !options.setsLog;
}

SignInOptions ReadSignInOptions(std::string_view configText) {
  SignInOptions options;
  while (!configText.empty()) {
    const std::size_t end = configText.find('\n');
    // Without a newline `end` is npos and the whole rest is taken. The CR of a CR LF ending is a
    // blank to SplitWords.
    ReadSignInOption(configText.substr(0, end), options);
    if (end == std::string_view::npos) break;
    configText.remove_prefix(end + 1);
  }
  return options;
}

std::optional<DynamicChallenge> ParseDynamicChallenge(std::string_view line) {
  constexpr std::string_view kMarker = "AUTH_FAILED,CRV1:";
  const std::size_t at = line.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + kMarker.size());
  // flags, state id and user name end with a colon each; the text is the rest.
  std::string_view fields[3];
  // Only the first three colons separate, so the text may hold colons itself: "R,E:s1:u1:PIN: now"
  // gives the text "PIN: now".
  for (std::string_view& field : fields) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    field = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
  }
  DynamicChallenge challenge;
  challenge.echo = fields[0].find('E') != std::string_view::npos;
  challenge.needsResponse = fields[0].find('R') != std::string_view::npos;
  challenge.text = std::string(rest);
  return challenge;
}

bool IsWebAddress(std::string_view url) {
  // The sizes ask for at least one character after the scheme.
  const bool web = (url.size() > 7 && TextEqualsIgnoreCase(url.substr(0, 7), "http://")) ||
                   (url.size() > 8 && TextEqualsIgnoreCase(url.substr(0, 8), "https://"));
  if (!web || url.size() > kMaxUrl) return false;
  for (const char c : url) {
    // Where char is signed, a byte from 0x80 up would be negative and be refused as a control
    // character below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7f || c == '"') return false;
  }
  return true;
}

std::optional<std::string> ParseSignInUrl(std::string_view line) {
  constexpr std::string_view kPushed = "Info command was pushed by server ('";
  // Only the daemon's own message: the same words inside other text (a certificate's subject) are not it.
  std::string_view info = DaemonMessageOf(line);
  if (!StartsWith(info, kPushed)) return std::nullopt;
  info.remove_prefix(kPushed.size());
  // The size is checked first because size() - 2 would wrap around on shorter text.
  if (info.size() < 2 || info.substr(info.size() - 2) != "')") return std::nullopt;
  info.remove_suffix(2);
  std::string_view url;
  if (StartsWith(info, "OPEN_URL:")) {
    url = info.substr(9);
  } else if (StartsWith(info, "WEB_AUTH:")) {
    info.remove_prefix(9);
    // The first colon ends the flags, which may be empty. Were the flags and their colon left out,
    // this would find the colon of "https:" and leave "//...", which IsWebAddress refuses.
    const std::size_t colon = info.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    url = info.substr(colon + 1);
  } else {
    return std::nullopt;
  }
  if (!IsWebAddress(url)) return std::nullopt;
  return std::string(url);
}

std::size_t AnswerLimitFromVersion(std::string_view versionLine) {
  const std::size_t userPassLength = Contains(versionLine, "[PKCS11]") ? 4096 : 128;
  // Two bytes go to the answer's CR LF, leaving 126 or 4094.
  return userPassLength - 2;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the most needed: a single unit takes up to three, a surrogate pair
  // four for its two units.
  out.reserve(text.size() * 3);  // one allocation: a secret leaves no stray copy behind
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the increment skips the low half,
      // which is used up here.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // Four, six and six bits: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace corvix
