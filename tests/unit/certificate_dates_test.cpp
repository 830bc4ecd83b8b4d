#include "certificate_dates.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ole_date.h"

namespace corvix {
namespace {

// A "now" that no certificate date below can produce by chance.
const double kNow = OleDateFromCalendar({2031, 7, 9, 8, 7, 6});

double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return OleDateFromCalendar({year, month, day, hour, minute, second});
}

TEST(CertificatePath, ReplacesOnlyTheConfigurationFilesOwnExtension) {
  const struct {
    const char* config;
    const char* certificate;
  } cases[] = {
      {R"(C:\cfg\office.ovpn)", R"(C:\cfg\office.crt)"},
      {R"(C:\cfg\office.conf)", R"(C:\cfg\office.crt)"},
      {R"(C:\cfg\Office.OVPN)", R"(C:\cfg\Office.crt)"},
      {R"(C:\cfg\Office.Conf)", R"(C:\cfg\Office.crt)"},
      // A folder named like a configuration keeps its name.
      {R"(C:\my.config\office.ovpn)", R"(C:\my.config\office.crt)"},
      {R"(C:\a.ovpn\b.conf\office.conf)", R"(C:\a.ovpn\b.conf\office.crt)"},
      {R"(C:\cfg\my.conf.files.ovpn)", R"(C:\cfg\my.conf.files.crt)"},
      // A configured extension of its own.
      {R"(C:\cfg\office.vpn)", R"(C:\cfg\office.crt)"},
      // No extension at all: the file beside it, never the configuration itself.
      {R"(C:\my.cfg\office)", R"(C:\my.cfg\office.crt)"},
      {"office.ovpn", "office.crt"},
  };
  for (const auto& c : cases) EXPECT_EQ(CertificatePathFor(c.config), c.certificate) << c.config;
}

TEST(CertificateDate, ParsesTheDumpsDateLayout) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"Jan 15 10:20:30 2030 GMT", At(2030, 1, 15, 10, 20, 30)},
      {"Dec 31 23:59:59 2029 GMT", At(2029, 12, 31, 23, 59, 59)},
      {"Feb 29 00:00:00 2028 GMT", At(2028, 2, 29)},
      {"May  5 01:02:03 2030 GMT", At(2030, 5, 5, 1, 2, 3)},  // a blank before a one-digit day
      {"Jun 07  1: 2: 3 2030 GMT", At(2030, 6, 7, 1, 2, 3)},  // leading blanks in any number
      {"Sep 01 12:00:00 2030", At(2030, 9, 1, 12)},           // the zone is not read
      {"Oct 01 12:00:00 2030 UTC", At(2030, 10, 1, 12)},      // nor converted
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseCertificateDate(c.text, kNow), c.expected) << c.text;
}

TEST(CertificateDate, AnythingElseIsTheTimeOfReading) {
  for (const char* text : {
           "Feb 30 10:00:00 2030 GMT",  // no such day
           "Feb 29 10:00:00 2029 GMT",  // not a leap year
           "Apr 31 10:00:00 2030 GMT",
           "Jan 00 10:00:00 2030 GMT",
           "Jan 15 24:00:00 2030 GMT",
           "Jan 15 10:60:00 2030 GMT",
           "Jan 15 10:00:60 2030 GMT",
           "Jan 15 10:00:00 0000 GMT",
           "jan 15 10:20:30 2030 GMT",  // month names are exact
           "JAN 15 10:20:30 2030 GMT",
           "Jna 15 10:20:30 2030 GMT",
           "Jan 5  10:20:30 2030 GMT",  // a trailing blank is not a number
           "Jan +5 10:20:30 2030 GMT",
           "Jan -5 10:20:30 2030 GMT",
           "Jan    10:20:30 2030 GMT",  // blanks only
           "Jan 15 1a:20:30 2030 GMT",
           "Jan 15 10:20:30 20x0 GMT",
           "Jan 15 10:20:30 203",  // shorter than 20 characters
           "",
       }) {
    EXPECT_DOUBLE_EQ(ParseCertificateDate(text, kNow), kNow) << '"' << text << '"';
  }
}

CertificateDates Scan(const std::string& text) {
  std::istringstream stream(text);
  return ScanCertificate(stream, kNow);
}

TEST(CertificateScan, ReadsNotBeforeThenStopsAtNotAfter) {
  const CertificateDates dates = Scan(
      "Certificate:\n"
      "    Data:\n"
      "        Validity\n"
      "            Not Before: Mar  1 08:00:00 2025 GMT\r\n"
      "            Not After : Mar  1 08:00:00 2030 GMT\r\n"
      "            Not After : Jan  1 00:00:00 2040 GMT\n");
  ASSERT_TRUE(dates.notBefore && dates.notAfter);
  EXPECT_DOUBLE_EQ(*dates.notBefore, At(2025, 3, 1, 8));
  EXPECT_DOUBLE_EQ(*dates.notAfter, At(2030, 3, 1, 8));
}

TEST(CertificateScan, WithoutNotAfterThereIsNoEndDate) {
  const CertificateDates onlyBefore = Scan("Not Before: Mar  1 08:00:00 2025 GMT\nNot After: Mar  1 08:00:00 2030\n");
  ASSERT_TRUE(onlyBefore.notBefore);
  EXPECT_DOUBLE_EQ(*onlyBefore.notBefore, At(2025, 3, 1, 8));
  EXPECT_FALSE(onlyBefore.notAfter);

  const CertificateDates nothing = Scan("");
  EXPECT_FALSE(nothing.notBefore || nothing.notAfter);
}

TEST(CertificateScan, LaterNotBeforeReplacesEarlierAndBadDatesAreNow) {
  const CertificateDates dates = Scan(
      "Not Before: Mar  1 08:00:00 2025 GMT\nNot Before: Apr  1 08:00:00 2025 GMT\nNot After : Feb 30 "
      "08:00:00 2030 GMT\n");
  ASSERT_TRUE(dates.notBefore && dates.notAfter);
  EXPECT_DOUBLE_EQ(*dates.notBefore, At(2025, 4, 1, 8));
  EXPECT_DOUBLE_EQ(*dates.notAfter, kNow);
}

TEST(CertificateScan, OnlyTheFirst255CharactersOfALineCount) {
  const std::string date = "Mar  1 08:00:00 2030 GMT";
  const struct {
    const char* what;
    std::string line;
    bool found;
    double notAfter;
  } cases[] = {
      {"label and date inside", std::string(200, ' ') + "Not After : " + date, true, At(2030, 3, 1, 8)},
      {"date ends at 255", std::string(255 - 12 - 24, ' ') + "Not After : " + date, true, At(2030, 3, 1, 8)},
      // The 255th character cuts the date short, which makes it the time of reading.
      {"date cut", std::string(230, ' ') + "Not After : " + date, true, kNow},
      {"label cut", std::string(250, ' ') + "Not After : " + date, false, 0},
      {"label beyond", std::string(300, 'x') + "Not After : " + date, false, 0},
      // At most 24 characters follow the label: a date with a wider zone still parses.
      {"long zone", "Not After : " + date + "+0100 and more text", true, At(2030, 3, 1, 8)},
  };
  for (const auto& c : cases) {
    const CertificateDates dates = Scan(c.line + "\n");
    ASSERT_EQ(dates.notAfter.has_value(), c.found) << c.what;
    if (c.found) {
      EXPECT_DOUBLE_EQ(*dates.notAfter, c.notAfter) << c.what;
    }
  }
}

}  // namespace
}  // namespace corvix
