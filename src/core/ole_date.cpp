/*
 * Converts between calendar fields and fractional day numbers by way of a whole day count relative
 * to 1970-01-01. DaysFromCivil and CivilFromDays undo each other on that count, and kOleEpochDays
 * shifts it to the 1899 origin. FormatConnectedSince goes through CalendarFromOleDate and so
 * shares its rounding.
 */
#include "ole_date.h"

#include <cmath>

namespace corvix {

namespace {

constexpr long long kMillisecondsPerDay = 86'400'000;

// Days since 1 March of year 0 are easy to count in 400-year eras; shifted to 1970-01-01 here.
constexpr long long DaysFromCivil(int year, int month, int day) {
  // Years run from March here, which puts the leap day at the end of a year: February 2024 counts
  // in year 2023.
  const long long shiftedYear = year - (month <= 2 ? 1 : 0);
  const long long era = (shiftedYear >= 0 ? shiftedYear : shiftedYear - 399) / 400;
  const long long yearOfEra = shiftedYear - era * 400;
  const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, CalendarTime& time) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing: the era's last day, 146096, gives 146096 - 100 + 4 -
  // 1 = 145999, hence year 399 and not 400.
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  time.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  time.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
}

constexpr long long kOleEpochDays = DaysFromCivil(1899, 12, 30);

std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

// 18:00 on 29 December 1899 has days = -1 and a fraction of 0.75, giving -1.75, which
// CalendarFromOleDate splits the same way.
double OleDateFromCalendar(const CalendarTime& time) {
  const long long days = DaysFromCivil(time.year, time.month, time.day) - kOleEpochDays;
  const double dayFraction = (time.hour * 3600 + time.minute * 60 + time.second) / 86400.0;
  // Before the epoch the whole part counts days backwards while the fraction still adds time.
  return static_cast<double>(days) + (days >= 0 ? dayFraction : -dayFraction);
}

CalendarTime CalendarFromOleDate(double date) {
  const double wholeDays = std::trunc(date);
  long long days = static_cast<long long>(wholeDays);
  // Rounded to the millisecond first, so 14:07:00 stored as 14:06:59.99999... reads back as 14:07:00.
  long long milliseconds = std::llround(std::fabs(date - wholeDays) * kMillisecondsPerDay);
  // Rounding can reach a full 24 hours, which would read as hour 24; it becomes midnight of the
  // next day, for negative dates too.
  if (milliseconds >= kMillisecondsPerDay) {
    milliseconds -= kMillisecondsPerDay;
    ++days;
  }
  CalendarTime time;
  CivilFromDays(days + kOleEpochDays, time);
  const long long seconds = milliseconds / 1000;
  time.hour = static_cast<int>(seconds / 3600);
  time.minute = static_cast<int>(seconds / 60 % 60);
  time.second = static_cast<int>(seconds % 60);
  return time;
}

std::string FormatConnectedSince(double date, const MonthNames& abbreviatedMonths) {
  const CalendarTime time = CalendarFromOleDate(date);
  // Months run from 1 while the array starts at 0.
  return abbreviatedMonths[time.month - 1] + ' ' + TwoDigits(time.day) + ' ' + TwoDigits(time.hour) + ':' +
         TwoDigits(time.minute);
}

}  // namespace corvix
