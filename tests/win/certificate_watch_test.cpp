/*
 * Checks how the controller takes dates from a text dump that lies beside a configuration under
 * the same base name with the extension .crt. Dumps are written into temporary folders, table
 * records are pointed at configuration names there, and the controller's date fields are compared
 * after the call. The configuration files themselves are not created. Table, settings and
 * controller are shared by the whole process, so the fixture resets state around each test and
 * stops the watching before it clears the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "controller.h"
#include "ole_date.h"
#include "win_test_support.h"

namespace corvix {
namespace {

namespace fs = std::filesystem;

// The folder keeps the files of earlier runs; WriteCertificate overwrites the ones a test needs,
// but a file that must be absent has to be removed by name.
std::string TempFolder(const std::string& name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "corvix-cert-test\\" + name;
  fs::create_directories(folder);
  return folder;
}

void WriteCertificate(const std::string& path, const std::string& notBefore, const std::string& notAfter) {
  std::ofstream file(path, std::ios::trunc);
  file << "Certificate:\n        Validity\n";
  if (!notBefore.empty()) file << "            Not Before: " << notBefore << "\n";
  if (!notAfter.empty()) file << "            Not After : " << notAfter << "\n";
  file << "        Subject: CN=client\n";
}

// A dump's GMT date as the program holds dates: local time.
double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // With the hour left out a date means midnight GMT: At(2031, 1, 1) stands for the dump's Jan 1
  // 00:00:00 2031 GMT, moved to the machine's time zone.
  SYSTEMTIME utc = {};
  utc.wYear = static_cast<WORD>(year);
  utc.wMonth = static_cast<WORD>(month);
  utc.wDay = static_cast<WORD>(day);
  utc.wHour = static_cast<WORD>(hour);
  utc.wMinute = static_cast<WORD>(minute);
  utc.wSecond = static_cast<WORD>(second);
  SYSTEMTIME local = {};
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  return OleDateFromCalendar({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

class CertificateWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
  }
  void TearDown() override {
    TheController().StopWatching();
    testing::ResetTable();
    // StartWatching(1) can leave index 1 behind, which would point past the single record that
    // another test sets up.
    TheController().FActiveIndex = 0;
  }

  static void UseConfiguration(int index, const std::string& folder, const std::string& file) {
    ConnectionRecord& record = TheTable().records[index];
    record.config_dir = folder;
    record.config_file = file;
    // The count only grows: setting up index 0 and then 1 gives 2, and so does the reverse order.
    TheTable().count = std::max(TheTable().count.load(), index + 1);
  }
};

TEST_F(CertificateWatchTest, ReadsTheCertificateBesideTheConfiguration) {
  const std::string plain = TempFolder("plain");
  const std::string dotted = TempFolder("my.config");
  WriteCertificate(plain + "\\office.crt", "Mar  1 08:00:00 2025 GMT", "Mar  1 08:00:00 2030 GMT");
  WriteCertificate(plain + "\\Upper.crt", "Apr  2 09:00:00 2025 GMT", "Apr  2 09:00:00 2031 GMT");
  WriteCertificate(plain + "\\noend.crt", "May  3 10:00:00 2025 GMT", "");
  // The folder's name looks like a configuration's; the certificate still sits beside the file.
  WriteCertificate(dotted + "\\office.crt", "Jun  4 11:00:00 2025 GMT", "Jun  4 11:00:00 2032 GMT");
  fs::remove(plain + "\\missing.crt");

  const double kUnchanged = At(2001, 1, 1);
  const struct {
    const char* what;
    std::string folder;
    const char* file;
    bool read;
    double notBefore;
    double notAfter;
    std::string box;  // empty: no message
  } cases[] = {
      {"ovpn", plain, "office.ovpn", true, At(2025, 3, 1, 8), At(2030, 3, 1, 8), ""},
      {"conf with trailing backslash", plain + "\\", "office.conf", true, At(2025, 3, 1, 8), At(2030, 3, 1, 8), ""},
      {"upper-case extension", plain, "Upper.OVPN", true, At(2025, 4, 2, 9), At(2031, 4, 2, 9), ""},
      {"dotted folder", dotted, "office.conf", true, At(2025, 6, 4, 11), At(2032, 6, 4, 11), ""},
      // Neither has a certificate of its own to fall back on: no dates, and nothing to say.
      {"no Not After line", plain, "noend.ovpn", false, kUnchanged, kUnchanged, ""},
      {"missing", plain, "missing.ovpn", false, kUnchanged, kUnchanged, ""},
  };
  for (const auto& c : cases) {
    testing::MessageBoxWatcher boxes;
    UseConfiguration(0, c.folder, c.file);
    TheController().FActiveIndex = 0;
    TheController().FNotBefore = kUnchanged;
    TheController().FNotAfter = kUnchanged;
    EXPECT_EQ(TheController().ReadCertificateDates(), c.read) << c.what;
    EXPECT_EQ(TheController().DatesKnown(), c.read) << c.what;
    // The dump of the "No Not After line" case does hold a start date, yet both fields must keep
    // 2001: the dates are taken as a pair or not at all.
    EXPECT_DOUBLE_EQ(TheController().FNotBefore.load(), c.notBefore) << c.what;
    EXPECT_DOUBLE_EQ(TheController().FNotAfter.load(), c.notAfter) << c.what;
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.Texts().empty()) << c.what;
    } else {
      ASSERT_TRUE(testing::WaitUntil([&] { return !boxes.Texts().empty(); })) << c.what;
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box}) << c.what;
    }
  }
}

TEST_F(CertificateWatchTest, AnEmptyTableReadsNothingAndSaysNothing) {
  testing::MessageBoxWatcher boxes;
  TheController().FNotAfter = At(2001, 1, 1);
  EXPECT_FALSE(TheController().ReadCertificateDates());
  EXPECT_DOUBLE_EQ(TheController().FNotAfter.load(), At(2001, 1, 1));
  EXPECT_TRUE(boxes.Texts().empty());
}

// Two connections coming up at the same moment: whichever started watching last is watched, with both
// dates of its own certificate.
TEST_F(CertificateWatchTest, ConnectionsComingUpTogetherLeaveOneCertificatesDates) {
  const std::string folder = TempFolder("together");
  WriteCertificate(folder + "\\a.crt", "Jan  1 00:00:00 2021 GMT", "Jan  1 00:00:00 2031 GMT");
  WriteCertificate(folder + "\\b.crt", "Feb  2 00:00:00 2022 GMT", "Feb  2 00:00:00 2032 GMT");
  UseConfiguration(0, folder, "a.ovpn");
  UseConfiguration(1, folder, "b.ovpn");
  const double notBefore[] = {At(2021, 1, 1), At(2022, 2, 2)};
  const double notAfter[] = {At(2031, 1, 1), At(2032, 2, 2)};

  // Which thread comes last is left to the scheduler, hence the many rounds.
  for (int round = 0; round < 150; ++round) {
    // A manual-reset event lets both waiting threads go with one SetEvent; an auto-reset one would
    // release a single thread, and the join of the other would never return.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread first([&] {
      WaitForSingleObject(go, INFINITE);
      TheController().StartWatching(0);
    });
    std::thread second([&] {
      WaitForSingleObject(go, INFINITE);
      TheController().StartWatching(1);
    });
    SetEvent(go);
    first.join();
    second.join();
    CloseHandle(go);
    const int index = TheController().FActiveIndex.load();
    // Either winner is right, but the index must be 0 or 1 before it picks the expected dates.
    // With index 1 both must be b's, 2022 and 2032; a start of 2021 beside an end of 2032 would
    // mix two certificates and fails.
    ASSERT_TRUE(index == 0 || index == 1);
    ASSERT_DOUBLE_EQ(TheController().FNotBefore.load(), notBefore[index]) << "round " << round;
    ASSERT_DOUBLE_EQ(TheController().FNotAfter.load(), notAfter[index]) << "round " << round;
  }
}

// The reminder window belongs to the main window's thread: another thread hands the showing over.
TEST_F(CertificateWatchTest, ShowingFromAnotherThreadIsHandedToTheMainWindow) {
  const testing::HiddenWindow mainWindow;
  TheSettings().hWnd = mainWindow.get();
  // The call must not wait for the main window: this thread is blocked in the join and handles no
  // messages, so a message sent instead of posted would hang both threads.
  std::thread([] { TheController().ShowExpirationReminder(); }).join();
  MSG message = {};
  // The window was created on this thread, so a message posted to it waits in this thread's queue.
  // It is removed but not dispatched, so the showing itself is not carried out here.
  ASSERT_TRUE(PeekMessageA(&message, mainWindow.get(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(message.wParam), 225);
  EXPECT_EQ(FindWindowA("CorvixExpirationReminder", nullptr), nullptr);
  TheSettings().hWnd = nullptr;
}

}  // namespace
}  // namespace corvix
