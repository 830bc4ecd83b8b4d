// The certificate-expiry watch: the dates of the watched connection's certificate and the reminder.
#include "certificate_reading.h"
#include "connection_start.h"
#include "controller.h"
#include "expiry_reminder.h"
#include "globals.h"
#include "local_time.h"
#include "messages.h"
#include "ole_date.h"
#include "reminder_form.h"
#include "text.h"
#include "unique_handle.h"

namespace corvix {

namespace {

constexpr UINT kExpirationDateLabel = 1030;
constexpr UINT kNoExpirationDate = 1031;
constexpr UINT kShowReminderCommand = 225;

// Pads to two digits: 7 gives "07" and 12 gives "12".
std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The short date, then a blank and the long time, in the user's locale; no time at midnight.
std::string LocaleDateTime(double date) {
  const SYSTEMTIME time = SystemTimeFromOleDate(date);
  char dateText[128] = {};
  char timeText[128] = {};
  if (GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, dateText, sizeof dateText) == 0) {
    // Dates the locale functions refuse (before 1601) are still shown.
    const CalendarTime calendar = CalendarFromOleDate(date);
    return std::to_string(calendar.year) + '-' + TwoDigits(calendar.month) + '-' + TwoDigits(calendar.day);
  }
  if (IsMidnight(date)) return dateText;
  // A refused time still leaves the date worth showing.
  if (GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, timeText, sizeof timeText) == 0) return dateText;
  return std::string(dateText) + ' ' + timeText;
}

// Without a main window every thread counts as the right one, so the reminder is then shown
// directly instead of being posted to a null window.
bool OnMainWindowThread() {
  const HWND mainWindow = static_cast<HWND>(TheSettings().hWnd);
  return !mainWindow || GetWindowThreadProcessId(mainWindow, nullptr) == GetCurrentThreadId();
}

}  // namespace

// The index and the reading's number change under one lock. If reading 5 for connection 0 is still
// busy when connection 1 takes number 6, StoreDates discards what reading 5 brings.
std::uint64_t TController::BeginWatch(int index) {
  const std::lock_guard<std::mutex> lock(datesLock_);
  FActiveIndex.store(index);
  return ++latestWatch_;
}

void TController::StoreDates(std::uint64_t watch, std::optional<double> notBefore, std::optional<double> notAfter) {
  const std::lock_guard<std::mutex> lock(datesLock_);
  if (watch != latestWatch_) return;
  // Without an end date only this flag changes and the old numbers stay in the fields, so a reader
  // must test the flag before using them.
  datesKnown_.store(notAfter.has_value());
  if (!notAfter) return;
  if (notBefore) FNotBefore.store(*notBefore);
  FNotAfter.store(*notAfter);
}

bool TController::ReadCertificateDates() {
  int index = 0;
  std::uint64_t watch = 0;
  {
    // The lock covers only the choice of index and number; the file is read after it is released,
    // so a slow disk blocks no other thread here.
    const std::lock_guard<std::mutex> lock(datesLock_);
    index = FActiveIndex.load();
    watch = ++latestWatch_;
  }
  return ReadCertificateDatesFor(index, watch);
}

namespace {

// With the reservation flag given to CreateThread, this is the reserved stack size and not the
// initial commit.
constexpr SIZE_T kReaderStack = 128 * 1024;

struct Reading {
  TController* controller;
  int index;
  std::uint64_t watch;
};

}  // namespace

DWORD WINAPI TController::ReadingThread(LPVOID parameter) {
  // The new thread owns the allocation: it copies the values and frees them before the slow
  // reading begins.
  const Reading reading = *static_cast<Reading*>(parameter);
  delete static_cast<Reading*>(parameter);
  reading.controller->ReadCertificateDatesFor(reading.index, reading.watch);
  return 0;
}

void TController::ReadCertificateDatesInBackground() {
  auto* reading = new Reading{this, 0, 0};
  {
    const std::lock_guard<std::mutex> lock(datesLock_);
    reading->index = FActiveIndex.load();
    reading->watch = ++latestWatch_;
  }
  // Closing the handle at the end of the scope does not stop the thread, and nothing here waits
  // for it.
  const win::UniqueHandle thread(
      CreateThread(nullptr, kReaderStack, ReadingThread, reading, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) {
    // No thread to spare: read here rather than go without dates.
    delete reading;
    // This draws a fresh number, so the one taken for the failed thread is simply overtaken.
    ReadCertificateDates();
  }
}

bool TController::ReadCertificateDatesFor(int index, std::uint64_t watch) {
  if (TheTable().count.load() == 0 || index < 0 || index >= static_cast<int>(kMaxConnections)) return false;
  const CertificateOutcome outcome = ReadCertificateFor(ConfigPath(index));
  // Stored for every outcome: one without dates clears the flag, so the expiry tick does not go on
  // with an earlier certificate. The message comes afterwards, when the lock is free again.
  StoreDates(watch, outcome.dates.notBefore, outcome.dates.notAfter);
  if (outcome.reading == CertificateReading::Unreadable) ShowMessageById(1514, {outcome.path});
  return outcome.reading == CertificateReading::Dates;
}

void TController::ExpiryTimerTick() {
  double notBefore = 0;
  double notAfter = 0;
  {
    // Both dates are copied under the lock, so a reading that finishes meanwhile cannot pair one
    // certificate's start with another's end.
    const std::lock_guard<std::mutex> lock(datesLock_);
    if (!datesKnown_.load()) {
      FOutOfValidity.store(false);
      return;
    }
    notBefore = FNotBefore.load();
    notAfter = FNotAfter.load();
  }
  const ExpiryCheck check =
      CheckExpiry(LocalNowAsOleDate(), notBefore, notAfter, {FShown2880, FShown1440, FShown60, FShown15});
  // The flags went into the check and its answer replaces them, which carries the reminders
  // already shown over to the next tick.
  FShown2880 = check.flags.shown2880;
  FShown1440 = check.flags.shown1440;
  FShown60 = check.flags.shown60;
  FShown15 = check.flags.shown15;
  FOutOfValidity.store(check.outOfValidity);
  if (check.showReminder) ShowExpirationReminder();
}

void TController::ShowExpirationReminder() {
  // The window belongs to the main thread; any other thread asks it through the command.
  if (!OnMainWindowThread()) {
    // The calling thread does not wait; the date is read when the main thread handles the command.
    PostMessageA(static_cast<HWND>(TheSettings().hWnd), WM_COMMAND, kShowReminderCommand, 0);
    return;
  }
  if (!datesKnown_.load()) {
    ShowReminderForm(LoadMessageText(kNoExpirationDate));
    return;
  }
  ShowReminderForm(LoadMessageText(kExpirationDateLabel) + LocaleDateTime(FNotAfter.load()));
}

}  // namespace corvix
