#pragma once
// The client certificate kept as a text dump beside its configuration: where it is, and the two
// validity dates read from its "Not Before: " and "Not After : " lines.
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace corvix {

// The configuration path with the configuration file's own extension replaced by ".crt"; only the
// file name is changed, so a folder such as "C:\my.config" is never touched. A name without an
// extension gets ".crt" appended.
std::string CertificatePathFor(std::string_view configPath);

// "Mmm dd hh:mm:ss yyyy GMT" (a day below 10 has a leading blank) as a day count since 1899-12-30.
// The zone is not read: the date is as written, which for the daemon's dump is UTC (the caller turns it
// into local time). A text that is not such a date yields `now`.
double ParseCertificateDate(std::string_view text, double now);

struct CertificateDates {
  std::optional<double> notBefore;
  std::optional<double> notAfter;
};

// Reads lines up to the first "Not After : " line; only the first 255 characters of a line count and
// at most 24 characters after a label are taken as the date. A later "Not Before: " line replaces an
// earlier one. Dates that do not parse become `now`.
CertificateDates ScanCertificate(std::istream& text, double now);

}  // namespace corvix
