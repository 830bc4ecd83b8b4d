#pragma once
// Where the daemon's own words begin in a line of its output: after the time stamp it puts first. A text the
// daemon starts a message with counts only there, never inside other text (a certificate's subject, a
// server's message) that happens to hold it.
#include <cstdint>
#include <string>
#include <string_view>

#include "ole_date.h"

namespace corvix {

// The line without its leading time stamp: "2026-12-18 10:00:00 " (with " us=N" when the daemon shows
// microseconds), the older "Fri Dec 18 10:00:00 2026 ", or "<seconds>.<microseconds> <flags> " of
// machine-readable output. A line without one is its own message.
std::string_view DaemonMessageOf(std::string_view line);

// The daemon's own time stamp for a moment of local time, blank included: "2026-12-18 10:00:00 ". A line
// the program writes for the daemon reads as one the daemon printed.
std::string DaemonTimeStamp(const CalendarTime& local);

// A moment the daemon gives in seconds since 1970 (UTC), as a date of the connection records' kind.
double OleDateFromUnixTime(std::uint64_t seconds);

}  // namespace corvix
