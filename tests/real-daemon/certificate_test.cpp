// Configurations of today carry their certificate inline and have no "<name>.crt" dump beside them: the reminder and
// Expiration Date take the dates from the certificate the daemon itself uses.
#include <windows.h>

#include <sstream>
#include <string>

#include "real_daemon_fixture.h"
#include "resource_ids.h"

namespace e2e {
namespace {

constexpr const char* kReminderClass = "CorvixExpirationReminder";
constexpr unsigned kShowReminder = 225;
// The check runs every 30 s once the connection is up.
constexpr Milliseconds kFirstCheck = 45s;

// "2026 12 16 23:10:29" as the tier writes a certificate's end (UTC).
SYSTEMTIME ParseEnd(const std::string& text) {
  std::istringstream in(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char colon = 0;
  in >> year >> month >> day >> hour >> colon >> minute >> colon >> second;
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  return time;
}

// The reminder's label for an end date: the short date, and the time unless it is midnight.
std::string ExpectedLabel(const SYSTEMTIME& time) {
  char date[128] = {};
  char clock[128] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
  std::string label = std::string("Expiration date: ") + date;
  if (time.wHour != 0 || time.wMinute != 0 || time.wSecond != 0) {
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock);
    label += std::string(" ") + clock;
  }
  return label;
}

std::string DateLabel(HWND reminder) {
  char text[512] = {};
  GetWindowTextA(GetDlgItem(reminder, IDC_REMINDER_DATE), text, sizeof text);
  return text;
}

class RealCertificateTest : public RealDaemonTest {
 protected:
  // config\<fileName> as written, with no certificate dump beside it.
  void WriteConfigAlone(const std::string& fileName, const std::string& text) {
    WriteWholeFile(install_.ConfigFolder() + "\\" + fileName, text);
    ASSERT_FALSE(ReadWholeFile(CertificatePathBeside(install_.ConfigFolder() + "\\" + fileName)).has_value());
  }

  HWND WaitForVisibleReminder(Milliseconds deadline = kDeadline) const {
    HWND reminder = nullptr;
    WaitUntil(
        [&] {
          reminder = FindProcessWindow(program_->Id(), kReminderClass, "CorVix");
          return reminder && IsWindowVisible(reminder);
        },
        deadline);
    return reminder && IsWindowVisible(reminder) ? reminder : nullptr;
  }

  StatusWindow ConnectToServer() {
    const StatusWindow status = Connect(0, "a");
    EXPECT_TRUE(status.WaitForStateLine("Current State: Connected", kHandshakeDeadline))
        << status.StateLine() << "; " << ErrorSummary() << "\n"
        << status.LogText();
    return status;
  }
};

// A certificate ending within a day, inline: reminded at the connection's first check, with its date.
TEST_F(RealCertificateTest, InlineCertificateEndingSoonIsReminded) {
  ASSERT_NO_FATAL_FAILURE(WriteConfigAlone("a.ovpn", ClientConfigWith(Server::Certificate, "soon.crt", "soon.key")));
  const SYSTEMTIME notAfter = ParseEnd(TierFile("soon.end"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const auto startBox = boxes_.WaitForBox(2s);
  EXPECT_FALSE(startBox.has_value()) << Describe(*startBox);

  ASSERT_TRUE(ConnectToServer().Exists());
  const HWND reminder = WaitForVisibleReminder(kFirstCheck);
  ASSERT_NE(reminder, nullptr) << "no reminder; " << ErrorSummary();
  EXPECT_EQ(DateLabel(reminder), ExpectedLabel(notAfter));
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
}

// A certificate valid for years, inline: no message about a missing file, no reminder at the first check, and
// Expiration Date shows its real end.
TEST_F(RealCertificateTest, InlineCertificateValidForYearsRaisesNoAlarm) {
  ASSERT_NO_FATAL_FAILURE(WriteConfigAlone("a.ovpn", ClientConfig(Server::Certificate)));
  const SYSTEMTIME notAfter = ParseEnd(TierFile("client.end"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const auto startBox = boxes_.WaitForBox(2s);
  EXPECT_FALSE(startBox.has_value()) << Describe(*startBox);

  ASSERT_TRUE(ConnectToServer().Exists());
  EXPECT_EQ(WaitForVisibleReminder(kFirstCheck), nullptr) << "reminded of a certificate valid for years";
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();

  ASSERT_TRUE(Command(kShowReminder));
  const HWND reminder = WaitForVisibleReminder();
  ASSERT_NE(reminder, nullptr) << ErrorSummary();
  EXPECT_EQ(DateLabel(reminder), ExpectedLabel(notAfter));
}

}  // namespace
}  // namespace e2e
