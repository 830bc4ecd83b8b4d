/*
 * Checks the conversion between calendar times and OLE dates, which are doubles that count days
 * from 30 December 1899 with the time of day as the fraction, and the short text
 * FormatConnectedSince makes from such a date. Conversions are run in both directions, because a
 * time that has passed through a double must come back to the same second.
 */
#include "ole_date.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

const MonthNames kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool SameTime(const CalendarTime& a, const CalendarTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

std::string Describe(const CalendarTime& t) {
  return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
         std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

TEST(OleDate, KnownDates) {
  // 14:07 is 847 of the day's 1440 minutes. For -1.25 the whole part -1 names 29 December and the
  // fraction 0.25 is added as 6:00; plain arithmetic would give 28 December 18:00.
  const struct {
    CalendarTime time;
    double date;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1970, 1, 1, 0, 0, 0}, 25569.0},
      {{2000, 1, 1, 0, 0, 0}, 36526.0},
      {{2024, 2, 29, 12, 0, 0}, 45351.5},
      {{2026, 3, 5, 14, 7, 0}, 46086.0 + (14 * 60 + 7) / 1440.0},
      {{2100, 3, 1, 18, 0, 0}, 73110.75},
      {{1899, 12, 29, 6, 0, 0}, -1.25},  // before the epoch the time still counts forwards
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(OleDateFromCalendar(c.time), c.date) << Describe(c.time);
    EXPECT_TRUE(SameTime(CalendarFromOleDate(c.date), c.time)) << Describe(CalendarFromOleDate(c.date));
  }
}

TEST(OleDate, EverySecondOfADayComesBackUnchanged) {
  // The time fields left out start at zero and are set in the loop.
  for (const CalendarTime day : {CalendarTime{2026, 3, 5}, CalendarTime{2024, 12, 31}, CalendarTime{2038, 1, 19}}) {
    for (int second = 0; second < 86400; ++second) {
      CalendarTime time = day;
      time.hour = second / 3600;
      time.minute = second / 60 % 60;
      time.second = second % 60;
      const CalendarTime back = CalendarFromOleDate(OleDateFromCalendar(time));
      // Stops at the first mismatch, so that a systematic error does not print thousands of lines.
      ASSERT_TRUE(SameTime(back, time)) << Describe(time) << " came back as " << Describe(back);
    }
  }
}

TEST(OleDate, RoundsAwayFloatingPointNoise) {
  const double sevenPastTwo = OleDateFromCalendar({2026, 3, 5, 14, 7, 0});
  // 1e-9 of a day is about 86 microseconds. Cutting off instead of rounding would turn the lower
  // value into 14:06:59.
  EXPECT_TRUE(SameTime(CalendarFromOleDate(sevenPastTwo - 1e-9), {2026, 3, 5, 14, 7, 0}));
  EXPECT_TRUE(SameTime(CalendarFromOleDate(sevenPastTwo + 1e-9), {2026, 3, 5, 14, 7, 0}));
  // 0.4 milliseconds before midnight must round up and carry into the date, giving 6 March and not
  // hour 24 of 5 March.
  const double justBeforeMidnight = 46086.0 + (86400.0 - 0.0004) / 86400.0;
  EXPECT_TRUE(SameTime(CalendarFromOleDate(justBeforeMidnight), {2026, 3, 6, 0, 0, 0}));
  // Half a second is real time and not noise, so it must not be rounded up to 8:00:00.
  const double halfSecondBeforeEight = 46086.0 + (8 * 3600 - 0.5) / 86400.0;
  EXPECT_TRUE(SameTime(CalendarFromOleDate(halfSecondBeforeEight), {2026, 3, 5, 7, 59, 59}));
}

TEST(FormatConnectedSince, MonthDayHourMinute) {
  // Seconds are dropped and not rounded, so 14:07:59 still reads 14:07. Day, hour and minute are
  // padded to two digits. The last row is the date 0.0, which prints like any other.
  const struct {
    CalendarTime time;
    const char* text;
  } cases[] = {
      {{2026, 3, 5, 14, 7, 0}, "Mar 05 14:07"},    {{2026, 3, 5, 14, 7, 59}, "Mar 05 14:07"},
      {{2025, 12, 31, 23, 59, 0}, "Dec 31 23:59"}, {{2026, 1, 9, 0, 0, 0}, "Jan 09 00:00"},
      {{1899, 12, 30, 0, 0, 0}, "Dec 30 00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatConnectedSince(OleDateFromCalendar(c.time), kEnglishMonths), c.text);
  }
}

}  // namespace
}  // namespace corvix
