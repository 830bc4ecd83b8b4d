#include "expiry_reminder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ole_date.h"

namespace corvix {
namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kTick = 0.5 * kMinute;  // the check runs every 30 seconds
const double kNotBefore = OleDateFromCalendar({2029, 1, 1, 0, 0, 0});
const double kNotAfter = OleDateFromCalendar({2030, 6, 15, 12, 0, 0});

// Runs checks every 30 s from `start` while keeping the flags, as the timer does; returns the
// indexes of the ticks that showed the reminder.
struct Watch {
  ReminderFlags flags;
  bool outOfValidity = false;

  bool Tick(double now, double notAfter = kNotAfter) {
    const ExpiryCheck check = CheckExpiry(now, kNotBefore, notAfter, flags);
    flags = check.flags;
    outOfValidity = check.outOfValidity;
    return check.showReminder;
  }

  std::vector<int> Run(double start, int ticks, double notAfter = kNotAfter) {
    std::vector<int> shown;
    for (int i = 0; i < ticks; ++i) {
      if (Tick(start + i * kTick, notAfter)) shown.push_back(i);
    }
    return shown;
  }
};

TEST(ExpiryReminder, OneReminderAtEachThreshold) {
  // From two days and a minute ahead, a tick every 30 s: the first tick below each threshold shows.
  const struct {
    const char* what;
    double minutesAhead;
    bool shown;
  } steps[] = {
      {"2 days and 1 minute", 2881, false},
      {"2 days and 30 s", 2880.5, true},  // 2880 whole minutes
      {"just under 2 days", 2879.5, false},
      {"1 day and 1 minute", 1441, false},
      {"1 day", 1440, true},
      {"61 minutes", 61, false},
      {"60 minutes", 60, true},
      {"59 minutes", 59, false},
      {"16 minutes", 16, false},
      {"15 minutes", 15, true},
      {"1 minute", 1, false},
      {"exactly at the end", 0, false},
  };
  Watch watch;
  for (const auto& step : steps) {
    EXPECT_EQ(watch.Tick(kNotAfter - step.minutesAhead * kMinute), step.shown) << step.what;
    EXPECT_FALSE(watch.outOfValidity) << step.what;
  }
  EXPECT_TRUE(watch.flags.shown2880 && watch.flags.shown1440 && watch.flags.shown60 && watch.flags.shown15);
}

// A day of June 2030 plus `second` seconds (a negative count goes into the day before), as the clock
// and the certificate give their dates: both built from calendar fields.
double JuneAt(int day, int second) {
  for (; second < 0; second += 86400) --day;
  return OleDateFromCalendar({2030, 6, day, second / 3600, second / 60 % 60, second % 60});
}

TEST(ExpiryReminder, TwoDaysAndAMinuteAheadShowsNothingWhateverTheClock) {
  // Counted from the day fraction alone, most of these would read 2880.99... and so 2880 minutes.
  for (int second = 0; second < 86400; second += 7) {
    const double notAfter = JuneAt(15, second);
    const double now = JuneAt(13, second - 60);
    ASSERT_EQ(WholeMinutesBetween(now, notAfter), 2881) << second;
    ASSERT_FALSE(CheckExpiry(now, kNotBefore, notAfter, {}).showReminder) << second;
    ASSERT_TRUE(CheckExpiry(now + kTick, kNotBefore, notAfter, {}).showReminder) << second;
  }
}

TEST(ExpiryReminder, OutsideValidityEveryTickShows) {
  const struct {
    const char* what;
    double now;
  } cases[] = {
      {"expired a second ago", kNotAfter + kMinute / 60},
      {"expired a year ago", kNotAfter + 365},
      {"not yet valid for a day", kNotBefore - 1},
  };
  for (const auto& c : cases) {
    Watch watch;
    watch.flags = {true, true, true, true};
    EXPECT_EQ(watch.Run(c.now, 4), (std::vector<int>{0, 1, 2, 3})) << c.what;
    EXPECT_TRUE(watch.outOfValidity) << c.what;
  }
  // A not-yet-valid certificate far from its end shows every tick too, without touching the flags.
  Watch early;
  EXPECT_TRUE(early.Tick(kNotBefore - 1));
  EXPECT_FALSE(early.flags.shown2880 || early.flags.shown1440 || early.flags.shown60 || early.flags.shown15);
}

TEST(ExpiryReminder, StartedTenMinutesBeforeExpiryShowsFourTicksInARowLowestFirst) {
  Watch watch;
  const double start = kNotAfter - 10 * kMinute;
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    const ReminderFlags before = watch.flags;
    ASSERT_TRUE(watch.Tick(start + i * kTick)) << i;
    if (watch.flags.shown15 != before.shown15) order.push_back("15");
    if (watch.flags.shown60 != before.shown60) order.push_back("60");
    if (watch.flags.shown1440 != before.shown1440) order.push_back("1440");
    if (watch.flags.shown2880 != before.shown2880) order.push_back("2880");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"15", "60", "1440", "2880"}));
  // Then nothing until the end date has passed, then every tick.
  const double afterFour = start + 4 * kTick;
  EXPECT_EQ(watch.Run(afterFour, 12).size(), 0u);         // up to the end date
  EXPECT_EQ(watch.Run(kNotAfter + kTick, 3).size(), 3u);  // after it
}

TEST(ExpiryReminder, FlagsAreNeverResetForALaterCertificate) {
  Watch watch;
  EXPECT_EQ(watch.Run(kNotAfter - 10 * kMinute, 4).size(), 4u);
  // A second connection comes up with another certificate that also ends within two days.
  const double otherEnd = kNotAfter + 30;
  EXPECT_TRUE(watch.Run(otherEnd - 20 * kMinute, 40, otherEnd).empty());
  EXPECT_TRUE(watch.flags.shown2880 && watch.flags.shown1440 && watch.flags.shown60 && watch.flags.shown15);
}

TEST(ExpiryReminder, MidnightEndDatesHaveNoTime) {
  const struct {
    double date;
    bool midnight;
  } cases[] = {
      {OleDateFromCalendar({2030, 1, 10, 0, 0, 0}), true},
      {0.0, true},
      {OleDateFromCalendar({2030, 1, 10, 0, 0, 1}), false},
      {OleDateFromCalendar({2030, 1, 10, 12, 0, 0}), false},
      {OleDateFromCalendar({2030, 1, 10, 0, 0, 0}) + 0.5 / 86400000.0, true},  // below a millisecond
      {OleDateFromCalendar({2030, 1, 10, 0, 0, 0}) + 2 / 86400000.0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMidnight(c.date), c.midnight) << c.date;
}

}  // namespace
}  // namespace corvix
