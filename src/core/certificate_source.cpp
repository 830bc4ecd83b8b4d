#include "certificate_source.h"

#include <array>
#include <vector>

#include "text.h"

namespace corvix {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kPemBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kPemEnd = "-----END CERTIFICATE-----";

// Options that give the daemon a certificate the program cannot read from the configuration.
constexpr std::array<std::string_view, 3> kOtherCertificateOptions = {"pkcs12", "cryptoapicert",
                                                                      "management-external-cert"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits a line into words as the daemon's configuration reader does: double quotes group and allow
// backslash escapes, single quotes group literally, a backslash outside quotes escapes the next
// character, and "#" or ";" at the start of a word begins a comment.
std::vector<std::string> Words(std::string_view line, std::size_t wanted) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size() && words.size() < wanted; ++i) {
    const char c = line[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
      continue;
    }
    if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (!inWord && (c == '#' || c == ';')) break;
    if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (IsBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord && words.size() < wanted) words.push_back(std::move(word));
  return words;
}

// "<name>" alone on a line opens an inline block; the name, or empty.
std::string_view OpeningTag(std::string_view line) {
  if (line.size() < 3 || line.front() != '<' || line.back() != '>' || line[1] == '/') return {};
  return line.substr(1, line.size() - 2);
}

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ > text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    pos_ = stop + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

ConfigCertificate FindConfigCertificate(std::string_view configText) {
  if (StartsWith(configText, kByteOrderMark)) configText.remove_prefix(kByteOrderMark.size());
  ConfigCertificate found;
  bool otherCertificate = false;
  LineCursor lines(configText);
  std::string_view raw;
  while (lines.Next(raw)) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string_view tag = OpeningTag(line);
    if (!tag.empty()) {
      const std::string closing = "</" + std::string(tag) + ">";
      std::string block;
      bool closed = false;
      while (lines.Next(raw)) {
        if (StartsWith(Trim(raw), closing)) {
          closed = true;
          break;
        }
        block.append(raw);
        block += '\n';
      }
      if (!closed) return {};  // the daemon refuses such a configuration
      if (tag == "cert") found = {CertificateSourceKind::Inline, std::move(block)};
      if (tag == "pkcs12") otherCertificate = true;
      continue;
    }
    std::vector<std::string> words = Words(line, 2);
    if (words.empty()) continue;
    std::string_view option = words[0];
    if (StartsWith(option, "--")) option.remove_prefix(2);
    for (std::string_view other : kOtherCertificateOptions) {
      if (option == other) otherCertificate = true;
    }
    // "cert [[INLINE]]" announces the block, which brings the certificate itself.
    if (option == "cert" && words.size() == 2 && !words[1].empty() && words[1] != "[[INLINE]]") {
      found = {CertificateSourceKind::File, std::move(words[1])};
    }
  }
  if (otherCertificate) return {};
  return found;
}

std::string ResolveConfigPath(std::string_view folder, std::string_view name) {
  const bool absolute = StartsWith(name, "\\") || StartsWith(name, "/") || (name.size() >= 2 && name[1] == ':');
  if (absolute || folder.empty()) return std::string(name);
  std::string path(folder);
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path.append(name);
}

namespace {

constexpr std::array<std::string_view, 6> kDeviceNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The system takes a reserved name as its device in any folder, with any extension and trailing blanks
// or dots: "con", "Nul.txt", "COM1 .log", "lpt9".
bool IsDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const std::string_view device : kDeviceNames) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  const bool numbered = base.size() == 4 && base[3] >= '1' && base[3] <= '9';
  return numbered && (EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT"));
}

}  // namespace

bool IsLocalFilePath(std::string_view path) {
  if (path.empty()) return false;
  // "\\host\share", "\\.\pipe\x", "\\?\C:\x", "//host/share" and the NT form "\??\x".
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return false;
  if (StartsWith(path, "\\??\\")) return false;
  const bool drive = path.size() >= 2 && path[1] == ':';
  // A colon past the drive names a stream or a device ("C:\x\file:stream", "COM1:").
  if (path.find(':', drive ? 2 : 0) != std::string_view::npos) return false;
  std::size_t start = drive ? 2 : 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (IsDeviceName(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

std::string_view FirstPemCertificate(std::string_view text) {
  const std::size_t begin = text.find(kPemBegin);
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find(kPemEnd, begin + kPemBegin.size());
  if (end == std::string_view::npos) return {};
  return text.substr(begin, end + kPemEnd.size() - begin);
}

}  // namespace corvix
