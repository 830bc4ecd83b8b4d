// The certificate-expiry reminder: the certificate beside the configuration or inside it, the 30-second
// check of a connection that is up, the Expiration Date command, and a configuration without one.
#include <windows.h>

#include <chrono>
#include <iostream>
#include <string>

#include "certificate_fixtures.h"
#include "e2e_fixture.h"
#include "resource_ids.h"

namespace e2e {
namespace {

constexpr const char* kReminderClass = "CorvixExpirationReminder";
constexpr unsigned kShowReminder = 225;
// The check runs every 30 s once the connection is up; the first one may come a little late on a busy
// machine.
constexpr Milliseconds kFirstCheck = 45s;

SYSTEMTIME UtcTimeIn(std::chrono::minutes ahead) {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  FILETIME file = {};
  SystemTimeToFileTime(&now, &file);
  ULARGE_INTEGER ticks = {};
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  ticks.QuadPart += static_cast<ULONGLONG>(ahead.count()) * 60 * 10'000'000;
  file.dwLowDateTime = ticks.LowPart;
  file.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME later = {};
  FileTimeToSystemTime(&file, &later);
  later.wMilliseconds = 0;
  return later;
}

std::string Padded(int value, int width, char fill) {
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, fill) + text;
}

// "Mar  1 08:00:00 2030 GMT", as the certificate dump writes its dates.
std::string DumpDate(const SYSTEMTIME& time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::string(kMonths[time.wMonth - 1]) + ' ' + Padded(time.wDay, 2, ' ') + ' ' + Padded(time.wHour, 2, '0') +
         ':' + Padded(time.wMinute, 2, '0') + ':' + Padded(time.wSecond, 2, '0') + ' ' + std::to_string(time.wYear) +
         " GMT";
}

// What the user's locale makes of a date: the short date, and the long time unless it is midnight.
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

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class ReminderTest : public E2eTest {
 protected:
  HWND Reminder() const { return FindProcessWindow(program_->Id(), kReminderClass, "CorVix"); }

  // The reminder window once it is visible; nullptr after `deadline`.
  HWND WaitForVisibleReminder(Milliseconds deadline = kDeadline) const {
    HWND reminder = nullptr;
    WaitUntil(
        [&] {
          reminder = Reminder();
          return reminder && IsWindowVisible(reminder);
        },
        deadline);
    return reminder && IsWindowVisible(reminder) ? reminder : nullptr;
  }

  int ReminderWindowCount() const {
    struct Count {
      DWORD process;
      int windows = 0;
    } count{program_->Id()};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* count = reinterpret_cast<Count*>(data);
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          char className[64] = {};
          GetClassNameA(window, className, sizeof className);
          if (process == count->process && std::string(className) == kReminderClass) ++count->windows;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.windows;
  }

  static std::string DateLabel(HWND reminder) { return WindowText(GetDlgItem(reminder, IDC_REMINDER_DATE)); }
};

TEST_F(ReminderTest, ACertificateEndingInMinutesIsRemindedAtTheFirstCheckOfTheConnection) {
  const SYSTEMTIME notAfterUtc = UtcTimeIn(std::chrono::minutes(5));
  SYSTEMTIME notAfter = {};
  SystemTimeToTzSpecificLocalTime(nullptr, &notAfterUtc, &notAfter);
  install_.WriteConfig("a.ovpn", "");
  install_.WriteCertificate("a.ovpn", "Jan  1 00:00:00 2020 GMT", DumpDate(notAfterUtc));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  // Nothing is reminded before a connection is up.
  EXPECT_EQ(Reminder(), nullptr);

  ConnectAndWait(0, "a");
  const auto connected = std::chrono::steady_clock::now();
  const HWND reminder = WaitForVisibleReminder(kFirstCheck);
  ASSERT_NE(reminder, nullptr) << "no reminder within " << kFirstCheck.count() << " ms; " << ErrorSummary();
  std::cout << "[ reminder ] shown "
            << std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - connected).count()
            << " ms after the connection came up\n";
  EXPECT_EQ(DateLabel(reminder), ExpectedLabel(notAfter));
  EXPECT_EQ(ReminderWindowCount(), 1);
}

TEST_F(ReminderTest, ExpirationDateCommandShowsTheWindowAndClosingOnlyHidesIt) {
  SYSTEMTIME notAfterUtc = {};
  notAfterUtc.wYear = 2030;
  notAfterUtc.wMonth = 1;
  notAfterUtc.wDay = 10;
  SYSTEMTIME notAfter = {};
  SystemTimeToTzSpecificLocalTime(nullptr, &notAfterUtc, &notAfter);
  install_.WriteConfig("a.ovpn", "#fake wait\n");
  install_.WriteCertificate("a.ovpn", "Jan  1 00:00:00 2020 GMT", "Jan 10 00:00:00 2030 GMT");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());

  // Two requests at once make one window.
  ASSERT_TRUE(Command(kShowReminder));
  ASSERT_TRUE(Command(kShowReminder));
  const HWND reminder = WaitForVisibleReminder();
  ASSERT_NE(reminder, nullptr) << ErrorSummary();
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(ReminderWindowCount(), 1);
  // A midnight end date (here, in UTC) is shown without its time.
  EXPECT_EQ(DateLabel(reminder), ExpectedLabel(notAfter));

  RECT client = {};
  GetClientRect(reminder, &client);
  EXPECT_EQ(client.right - client.left, 726);
  EXPECT_EQ(client.bottom - client.top, 90);
  RECT frame = {};
  GetWindowRect(reminder, &frame);
  EXPECT_EQ(frame.left, 189);
  EXPECT_EQ(frame.top, 182);
  const LONG_PTR style = GetWindowLongPtrA(reminder, GWL_STYLE);
  EXPECT_TRUE(GetWindowLongPtrA(reminder, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_EQ(GetWindow(reminder, GW_OWNER), nullptr);
  // The date label sits at 416,32 and is at least its designed 169 x 16.
  const HWND label = GetDlgItem(reminder, IDC_REMINDER_DATE);
  RECT labelArea = {};
  GetWindowRect(label, &labelArea);
  MapWindowPoints(nullptr, reminder, reinterpret_cast<POINT*>(&labelArea), 2);
  EXPECT_EQ(labelArea.left, 416);
  EXPECT_EQ(labelArea.top, 32);
  EXPECT_GE(labelArea.right - labelArea.left, 169);
  EXPECT_GE(labelArea.bottom - labelArea.top, 16);
  EXPECT_LE(labelArea.right, 726);

  // A visible reminder stays where the user put it.
  SetWindowPos(reminder, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(Command(kShowReminder));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  GetWindowRect(reminder, &frame);
  EXPECT_EQ(frame.left, 300);
  EXPECT_EQ(frame.top, 250);

  // Closing, by WM_CLOSE or by the close button, hides the window; the command shows the same one.
  for (const auto& [how, close] :
       {std::pair<const char*, UINT>{"WM_CLOSE", WM_CLOSE}, {"close button", WM_SYSCOMMAND}}) {
    PostMessageA(reminder, close, close == WM_SYSCOMMAND ? SC_CLOSE : 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(reminder); })) << how;
    EXPECT_TRUE(IsWindow(reminder)) << how;
    EXPECT_TRUE(program_->Running()) << how;
    ASSERT_TRUE(Command(kShowReminder));
    EXPECT_EQ(WaitForVisibleReminder(), reminder) << how;
    EXPECT_EQ(DateLabel(reminder), ExpectedLabel(notAfter)) << how;
  }
}

// Without a dump and without a certificate in the configuration there are no dates: nothing to report,
// nothing to remind of, and the Expiration Date command says so.
TEST_F(ReminderTest, AConfigurationWithoutACertificateHasNoDatesAndSaysSo) {
  install_.WriteConfig("a.ovpn", "");
  install_.RemoveCertificate("a.ovpn");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();

  ASSERT_TRUE(Command(kShowReminder));
  const HWND reminder = WaitForVisibleReminder();
  ASSERT_NE(reminder, nullptr) << ErrorSummary();
  EXPECT_EQ(DateLabel(reminder), "No certificate expiration date is known");
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
}

// Most configurations carry their certificate inline: its end date is the one shown.
TEST_F(ReminderTest, TheCertificateInsideTheConfigurationGivesTheDate) {
  install_.WriteConfig("a.ovpn", "client\r\n<cert>\r\n" + std::string(corvix::testing::kClientAPem) + "</cert>\r\n");
  install_.RemoveCertificate("a.ovpn");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();

  // client-a ends Dec 12 23:17:38 2036 GMT; the program shows local time.
  SYSTEMTIME utc = {};
  utc.wYear = 2036;
  utc.wMonth = 12;
  utc.wDay = 12;
  utc.wHour = 23;
  utc.wMinute = 17;
  utc.wSecond = 38;
  SYSTEMTIME local = {};
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  ASSERT_TRUE(Command(kShowReminder));
  const HWND reminder = WaitForVisibleReminder();
  ASSERT_NE(reminder, nullptr) << ErrorSummary();
  EXPECT_EQ(DateLabel(reminder), ExpectedLabel(local));
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
}

// The dump's dates are GMT, as the certificate's own: outside UTC both end at the same local time. The
// e2e_time_zone test runs this in a zone five hours west of UTC (Wine takes the zone from TZ).
TEST_F(ReminderTest, DumpAndCertificateShowTheSameLocalTimeOutsideUtc) {
  const struct {
    const char* name;
    unsigned index;
  } cases[] = {
      {"the dump beside the configuration", 0},
      {"the certificate inside the configuration", 1},
  };
  // client-a ends Dec 12 23:17:38 2036 GMT.
  install_.WriteConfig("a.ovpn", "");
  install_.WriteCertificate("a.ovpn", "Dec 15 23:17:38 2026 GMT", "Dec 12 23:17:38 2036 GMT");
  install_.WriteConfig("b.ovpn", "client\r\n<cert>\r\n" + std::string(corvix::testing::kClientAPem) + "</cert>\r\n");
  install_.RemoveCertificate("b.ovpn");
  SYSTEMTIME utc = {};
  utc.wYear = 2036;
  utc.wMonth = 12;
  utc.wDay = 12;
  utc.wHour = 23;
  utc.wMinute = 17;
  utc.wSecond = 38;
  SYSTEMTIME local = {};
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  if (local.wHour == utc.wHour) GTEST_SKIP() << "in UTC both readings agree anyway";
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  for (const auto& c : cases) {
    // The dates shown are those of the connection that came up last; at start, the first one's.
    if (c.index != 0) ConnectAndWait(c.index, "b");
    ASSERT_TRUE(Command(kShowReminder));
    const HWND reminder = WaitForVisibleReminder();
    ASSERT_NE(reminder, nullptr) << c.name << "; " << ErrorSummary();
    EXPECT_TRUE(WaitUntil([&] { return DateLabel(reminder) == ExpectedLabel(local); }))
        << c.name << ": " << DateLabel(reminder);
  }
  const auto box = boxes_.WaitForBox(1s);
  EXPECT_FALSE(box.has_value()) << Describe(*box);
}

}  // namespace
}  // namespace e2e
