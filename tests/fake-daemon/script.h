#pragma once
// The "#fake" lines of a configuration file: the script the daemon plays.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake_daemon {

struct Directive {
  std::string name;      // "print", "prompt", "wait", ...
  std::string argument;  // everything after the name and one blank, kept as written
};

// Lines starting with "#fake " in file order; every other line is ordinary
// configuration and ignored.
std::vector<Directive> ReadDirectives(std::string_view config_text);

// \r \n \t and \\ become CR, LF, tab and a backslash; other text stays.
std::string Unescape(std::string_view text);

// A non-negative decimal number, or nothing.
std::optional<unsigned long> ParseCount(std::string_view text);
// A decimal number that may be negative, or nothing.
std::optional<long long> ParseInteger(std::string_view text);

}  // namespace fake_daemon
