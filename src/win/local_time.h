#pragma once
// The local clock as a day count since 1899-12-30 (the form the connection records and the
// certificate watch keep their times in).
#include <windows.h>

#include "ole_date.h"

namespace corvix {

inline double LocalNowAsOleDate() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return OleDateFromCalendar({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

inline SYSTEMTIME SystemTimeFromOleDate(double date) {
  const CalendarTime time = CalendarFromOleDate(date);
  SYSTEMTIME system = {};
  system.wYear = static_cast<WORD>(time.year);
  system.wMonth = static_cast<WORD>(time.month);
  system.wDay = static_cast<WORD>(time.day);
  system.wHour = static_cast<WORD>(time.hour);
  system.wMinute = static_cast<WORD>(time.minute);
  system.wSecond = static_cast<WORD>(time.second);
  return system;
}

// A UTC date as local time; before 1601 the system keeps no zones, and the date stays as written.
inline double LocalFromUtcOleDate(double utc) {
  const SYSTEMTIME universal = SystemTimeFromOleDate(utc);
  SYSTEMTIME local = {};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return utc;
  return OleDateFromCalendar({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

inline double TodayAtMidnight() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return OleDateFromCalendar({now.wYear, now.wMonth, now.wDay, 0, 0, 0});
}

}  // namespace corvix
