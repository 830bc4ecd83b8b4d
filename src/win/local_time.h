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

inline double TodayAtMidnight() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return OleDateFromCalendar({now.wYear, now.wMonth, now.wDay, 0, 0, 0});
}

}  // namespace corvix
