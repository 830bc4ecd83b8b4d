#include "daemon_message.h"

#include <cctype>

namespace corvix {

namespace {

// Consumes `pattern` from the front of `text`: '9' stands for a digit, 'a' for a letter, 'x' for a hex digit,
// '+' takes any further characters of the class before it; any other character stands for itself.
bool Take(std::string_view& text, std::string_view pattern) {
  std::string_view rest = text;
  char last = 0;
  for (const char wanted : pattern) {
    const auto fits = [](char kind, char c) {
      const auto byte = static_cast<unsigned char>(c);
      if (kind == '9') return std::isdigit(byte) != 0;
      if (kind == 'a') return std::isalpha(byte) != 0;
      if (kind == 'x') return std::isxdigit(byte) != 0;
      return c == kind;
    };
    if (wanted == '+') {
      while (!rest.empty() && fits(last, rest.front())) rest.remove_prefix(1);
      continue;
    }
    if (rest.empty() || !fits(wanted, rest.front())) return false;
    rest.remove_prefix(1);
    last = wanted;
  }
  text = rest;
  return true;
}

}  // namespace

std::string_view DaemonMessageOf(std::string_view line) {
  std::string_view text = line;
  if (Take(text, "9999-99-99 99:99:99")) {
    Take(text, " us=9+");
    return Take(text, " ") ? text : line;
  }
  text = line;
  // ctime's day of the month is padded with a blank.
  if (Take(text, "aaa aaa ") && (Take(text, "99") || Take(text, " 9")) && Take(text, " 99:99:99 9999 ")) return text;
  text = line;
  if (Take(text, "9+.9+ x+ ")) return text;
  return line;
}

namespace {

void AppendPadded(std::string& out, int value, int width) {
  std::string digits = std::to_string(value < 0 ? 0 : value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string DaemonTimeStamp(const CalendarTime& local) {
  std::string stamp;
  stamp.reserve(20);
  AppendPadded(stamp, local.year, 4);
  stamp += '-';
  AppendPadded(stamp, local.month, 2);
  stamp += '-';
  AppendPadded(stamp, local.day, 2);
  stamp += ' ';
  AppendPadded(stamp, local.hour, 2);
  stamp += ':';
  AppendPadded(stamp, local.minute, 2);
  stamp += ':';
  AppendPadded(stamp, local.second, 2);
  stamp += ' ';
  return stamp;
}

double OleDateFromUnixTime(std::uint64_t seconds) {
  constexpr double kUnixEpoch = 25569.0;  // 1970-01-01 as a day count since 1899-12-30
  return kUnixEpoch + static_cast<double>(seconds) / 86400.0;
}

}  // namespace corvix
