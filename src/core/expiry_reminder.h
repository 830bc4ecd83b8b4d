#pragma once
// When the certificate-expiry reminder is shown: once as fewer than 2880, 1440, 60 and 15 minutes
// remain (one threshold per check, lowest first), and at every check while the certificate is not
// valid. Checks run every 30 seconds while a connection is up.
namespace corvix {

struct ReminderFlags {
  bool shown2880 = false;
  bool shown1440 = false;
  bool shown60 = false;
  bool shown15 = false;
};

struct ExpiryCheck {
  ReminderFlags flags;  // the flags to keep; once set, never cleared
  bool outOfValidity = false;
  bool showReminder = false;
};

// `now` and the dates are day counts since 1899-12-30, local time.
ExpiryCheck CheckExpiry(double now, double notBefore, double notAfter, ReminderFlags flags);

// Whole minutes between two dates, counted from the difference rounded to the millisecond so that
// 2881 minutes stored in days never reads as 2880.
long long WholeMinutesBetween(double from, double to);

// True when the time of day is 00:00:00 (to the millisecond): such an end date is shown without time.
bool IsMidnight(double date);

}  // namespace corvix
