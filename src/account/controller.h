#pragma once
// The controller: the one object that holds the auto-connect switch, the built-in configuration
// extensions and the connection whose certificate is watched, with the two timers of a connection that
// is up. Package import, the package association and the start with Windows are concerns of their own
// (package_import.h, program_association.h, auto_run.h).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "controller_timers.h"

namespace corvix {

class TController {
 public:
  std::atomic<int> FActiveIndex{0};
  // Day counts since 1899-12-30 in local time; written whole by whichever thread reads the certificate.
  std::atomic<double> FNotBefore{0.0};
  std::atomic<double> FNotAfter{0.0};
  std::atomic<bool> FOutOfValidity{false};
  // Main thread only (the expiry tick); never set back while the program runs.
  bool FShown2880 = false;
  bool FShown1440 = false;
  bool FShown60 = false;
  bool FShown15 = false;
  bool FAutoConnect = true;
  const std::string FConfExt = "conf";
  const std::string FOvpnExt = "ovpn";

  // From any thread: a connection came up (its connect step) or is going down (its disconnect step).
  // StartWatching is WatchCertificateOf and StartTimers; a connect step that must check its run between
  // reading the dates (which may ask the user) and starting the timers calls the two itself.
  void StartWatching(int index);
  void WatchCertificateOf(int index);
  void StartTimers();
  void StopWatching();

  // Reads the dates of the client certificate of the configuration at FActiveIndex: the dump beside it,
  // else the certificate the configuration names or carries. False when no date is known then (after
  // message 1514 when a certificate file exists but cannot be read). Any thread; creates no window.
  bool ReadCertificateDates();
  // The same on a thread of its own, so that a slow disk or a large file holds up neither start-up nor
  // the tray. A connection that comes up meanwhile starts a newer reading, which wins.
  void ReadCertificateDatesInBackground();
  // Whether FNotBefore and FNotAfter belong to a certificate; without dates there is no reminder.
  bool DatesKnown() const { return datesKnown_.load(); }
  // Main thread; from another thread it is handed to the main window.
  void ShowExpirationReminder();

  bool GetAutoRouting() const;
  void SetAutoRouting(bool on);

  // Main thread: applies the timer switches to the main window, and runs a timer's handler.
  void ApplyTimers(HWND mainWindow);
  void OnTimer(UINT_PTR timerId);

 private:
  static DWORD WINAPI ReadingThread(LPVOID parameter);
  void ExpiryTimerTick();
  void RoutingTimerTick();

  // Starts a new reading of the certificate dates; a reading that a newer one overtook stores nothing.
  std::uint64_t BeginWatch(int index);
  bool ReadCertificateDatesFor(int index, std::uint64_t watch);
  // Dates without an end date are no dates.
  void StoreDates(std::uint64_t watch, std::optional<double> notBefore, std::optional<double> notAfter);

  // Keeps FActiveIndex and the two dates of one certificate together when connections come up at once.
  std::mutex datesLock_;
  std::uint64_t latestWatch_ = 0;
  std::atomic<bool> datesKnown_{false};

  ConnectionTimers timers_;
};

TController& TheController();

}  // namespace corvix
