#pragma once
// The controller: the one object that holds the auto-connect switch, the built-in configuration
// extensions, the connection whose certificate is watched, and the two timers of a connection that is
// up (the route check every second, the certificate check every 30 s).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace corvix {

// Posted to the main window whenever a timer switch changes; the main window's thread then brings its
// timers in line (SetTimer only works on the thread that owns the window).
inline constexpr UINT kControllerTimersMessage = WM_APP + 2;
inline constexpr UINT_PTR kExpiryTimerId = 1;
inline constexpr UINT_PTR kRoutingTimerId = 2;
inline constexpr UINT kExpiryTimerMs = 30000;
inline constexpr UINT kRoutingTimerMs = 1000;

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
  // Whether FNotBefore and FNotAfter belong to a certificate; without dates there is no reminder.
  bool DatesKnown() const { return datesKnown_.load(); }
  // Main thread; from another thread it is handed to the main window.
  void ShowExpirationReminder();

  // Start-up: renews the package association when it names another program; true when the program's
  // first argument is a package, which ImportPackage then brings into the configuration folder.
  void CheckFileAssociation();
  bool IsPackageArgument() const;
  std::string PackageArgument() const;
  void ImportPackage(const std::string& packagePath, const std::string& folder);

  bool GetAutoRouting() const;
  void SetAutoRouting(bool on);

  // The start-with-Windows shortcut in the all-users Startup folder (auto_run.cpp).
  bool IsAutoRunEnabled() const;
  void SetAutoRun(bool on);

  // Main thread: applies the timer switches to the main window, and runs a timer's handler.
  void ApplyTimers(HWND mainWindow);
  void OnTimer(UINT_PTR timerId);

 private:
  void ExpiryTimerTick();
  void RoutingTimerTick();
  void PostTimerChange();

  // Starts a new reading of the certificate dates; a reading that a newer one overtook stores nothing.
  std::uint64_t BeginWatch(int index);
  bool ReadCertificateDatesFor(int index, std::uint64_t watch);
  // Dates without an end date are no dates.
  void StoreDates(std::uint64_t watch, std::optional<double> notBefore, std::optional<double> notAfter);

  // Keeps FActiveIndex and the two dates of one certificate together when connections come up at once.
  std::mutex datesLock_;
  std::uint64_t latestWatch_ = 0;
  std::atomic<bool> datesKnown_{false};

  std::atomic<bool> expiryOn_{false};
  std::atomic<bool> routingOn_{false};
  bool expiryRunning_ = false;  // main thread only
  bool routingRunning_ = false;
};

TController& TheController();

}  // namespace corvix
