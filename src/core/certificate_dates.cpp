/*
 * Derives the path of a certificate's dump from its configuration's path and turns the dump's two
 * validity lines into day numbers. ScanCertificate cuts out the text after a label,
 * ParseCertificateDate reads it by fixed columns, and Exists must accept the fields before they
 * are converted. The caller's `now` stands in for a date that cannot be read, while a missing
 * label leaves its field empty.
 */
#include "certificate_dates.h"

#include <array>

#include "ole_date.h"
#include "text.h"

namespace corvix {

namespace {

constexpr std::size_t kLineCapacity = 255;
constexpr std::size_t kDateCapacity = 24;
constexpr std::string_view kNotBeforeLabel = "Not Before: ";
constexpr std::string_view kNotAfterLabel = "Not After : ";
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Decimal digits after optional leading blanks; anything else (a sign, a trailing blank) is refused.
std::optional<int> ReadNumber(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  if (at == field.size()) return std::nullopt;
  int value = 0;
  for (; at < field.size(); ++at) {
    if (field[at] < '0' || field[at] > '9') return std::nullopt;
    // This cannot overflow: the callers pass at most four characters, so the value stays at or
    // below 9999.
    value = value * 10 + (field[at] - '0');
  }
  return value;
}

std::optional<int> MonthNumber(std::string_view name) {
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (name == kMonthNames[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool Exists(const CalendarTime& t) {
  // The month is tested before DaysInMonth, which uses it as an index into a table of twelve.
  return t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
         t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

std::optional<double> DateAfterLabel(std::string_view line, std::string_view label, double now) {
  // The label may stand anywhere in the line, so the dump's indentation does not matter.
  const std::size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  return ParseCertificateDate(CutText(line.substr(at + label.size()), kDateCapacity), now);
}

}  // namespace

std::string CertificatePathFor(std::string_view configPath) {
  const std::size_t nameStart = configPath.find_last_of("\\/") + 1;  // npos + 1 is 0
  const std::size_t dot = configPath.rfind('.');
  // In "C:\my.config\client" the last dot lies before the name, so it starts no extension and the
  // result is "C:\my.config\client.crt".
  const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  return std::string(configPath.substr(0, hasExtension ? dot : configPath.size())) + ".crt";
}

double ParseCertificateDate(std::string_view text, double now) {
  if (text.size() < 20) return now;
  // In "Jan  5 12:34:56 2025" the day starts at 4, the hour at 7 and the year at 16; the
  // separators between them are not checked.
  const auto month = MonthNumber(text.substr(0, 3));
  const auto day = ReadNumber(text.substr(4, 2));
  const auto hour = ReadNumber(text.substr(7, 2));
  const auto minute = ReadNumber(text.substr(10, 2));
  const auto second = ReadNumber(text.substr(13, 2));
  const auto year = ReadNumber(text.substr(16, 4));
  if (!month || !day || !hour || !minute || !second || !year) return now;
  const CalendarTime time{*year, *month, *day, *hour, *minute, *second};
  return Exists(time) ? OleDateFromCalendar(time) : now;
}

CertificateDates ScanCertificate(std::istream& text, double now) {
  CertificateDates dates;
  std::string line;
  while (std::getline(text, line)) {
    const std::string counted = CutText(line, kLineCapacity);
    if (const auto notBefore = DateAfterLabel(counted, kNotBeforeLabel, now)) {
      dates.notBefore = notBefore;
    } else if (const auto notAfter = DateAfterLabel(counted, kNotAfterLabel, now)) {
      dates.notAfter = notAfter;
      break;
    }
  }
  return dates;
}

}  // namespace corvix
