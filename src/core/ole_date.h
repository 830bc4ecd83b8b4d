#pragma once
// Date-times as days since 30 December 1899 with the time of day as the fraction (local time).
#include <array>
#include <string>

namespace corvix {

struct CalendarTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

double OleDateFromCalendar(const CalendarTime& time);
CalendarTime CalendarFromOleDate(double date);

using MonthNames = std::array<std::string, 12>;

// "mmm dd hh:nn": abbreviated month name, two-digit day, 24-hour clock, as in "Mar 05 14:07".
std::string FormatConnectedSince(double date, const MonthNames& abbreviatedMonths);

}  // namespace corvix
