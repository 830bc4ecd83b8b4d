/*
 * Picks the directives out of configuration text line by line, and offers the unescaping and
 * strict number parsing their arguments need.
 */
#include "script.h"

#include <charconv>

namespace fake_daemon {
namespace {

constexpr std::string_view kPrefix = "#fake ";

// Only the first blank after the prefix splits: "#fake ask 500 Name: " gives the name "ask" and
// the argument "500 Name: ".
std::optional<Directive> ParseDirective(std::string_view line) {
  if (!line.starts_with(kPrefix)) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return Directive{std::string(line), {}};
  return Directive{std::string(line.substr(0, blank)), std::string(line.substr(blank + 1))};
}

// The number must fill the text, apart from trailing blanks: "80 " gives 80, while "80x", " 80",
// an empty text and a value out of range give nothing.
template <typename Number>
std::optional<Number> Parse(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<Directive> ReadDirectives(std::string_view config_text) {
  std::vector<Directive> script;
  while (!config_text.empty()) {
    size_t end = config_text.find('\n');
    std::string_view line = config_text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto directive = ParseDirective(line)) script.push_back(*directive);
    // A last line without LF has already been handled here.
    if (end == std::string_view::npos) break;
    config_text.remove_prefix(end + 1);
  }
  return script;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // At the end of the text next is NUL, which is not in the set, so a lone final backslash
    // stays.
    if (text[i] != '\\' || std::string_view("rnt\\").find(next) == std::string_view::npos) {
      out += text[i];
      continue;
    }
    out += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
    ++i;
  }
  return out;
}

std::optional<unsigned long> ParseCount(std::string_view text) { return Parse<unsigned long>(text); }

std::optional<long long> ParseInteger(std::string_view text) { return Parse<long long>(text); }

}  // namespace fake_daemon
