/*
 * Decides from day-count dates whether a certificate reminder is due. The caller passes in the
 * flags of the previous check and must keep the returned ones, or the same threshold would fire
 * again.
 */
#include "expiry_reminder.h"

#include <cmath>

namespace corvix {

namespace {
constexpr double kMillisecondsPerDay = 86'400'000.0;
constexpr long long kMillisecondsPerMinute = 60'000;
}  // namespace

long long WholeMinutesBetween(double from, double to) {
  return std::llround(std::fabs(to - from) * kMillisecondsPerDay) / kMillisecondsPerMinute;
}

bool IsMidnight(double date) {
  const long long milliseconds = std::llround(std::fabs(date - std::trunc(date)) * kMillisecondsPerDay);
  // A time just short of midnight can round up to a full 86,400,000 ms; the remainder makes that
  // count as midnight too.
  return milliseconds % static_cast<long long>(kMillisecondsPerDay) == 0;
}

ExpiryCheck CheckExpiry(double now, double notBefore, double notAfter, ReminderFlags flags) {
  ExpiryCheck check{flags, false, false};
  if (now > notAfter || now < notBefore) {
    check.outOfValidity = true;
    check.showReminder = true;
    return check;
  }
  const long long minutes = WholeMinutesBetween(now, notAfter);
  const struct {
    long long limit;
    bool ReminderFlags::*flag;
  } thresholds[] = {
      {15, &ReminderFlags::shown15},
      {60, &ReminderFlags::shown60},
      {1440, &ReminderFlags::shown1440},
      {2880, &ReminderFlags::shown2880},
  };
  // With 50 minutes left and no flag set, this check sets only shown60; the next ones take
  // shown1440 and then shown2880.
  for (const auto& threshold : thresholds) {
    if (minutes <= threshold.limit && !(check.flags.*threshold.flag)) {
      check.flags.*threshold.flag = true;
      check.showReminder = true;
      break;
    }
  }
  return check;
}

}  // namespace corvix
