#pragma once
// One run of corvixgui.exe, started with CreateProcess, and the clean-up of stray daemons.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {

class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  // Starts `exePath` with `arguments` (appended after the quoted path), in
  // `folder` (by default its own).
  bool Start(const std::string& exePath, const std::string& arguments, const std::string& folder = "");

  DWORD Id() const { return id_; }
  HANDLE Process() const { return process_; }
  bool Running() const;

  // The hidden main window ("Quenta-GUI", "OpenVPN") of this process, once it exists; nullptr when the
  // deadline passed or the process ended first.
  HWND WaitForMainWindow(Milliseconds deadline = kDeadline);
  HWND MainWindow() const;

  // The exit code once the process has ended within the deadline.
  std::optional<DWORD> WaitForExit(Milliseconds deadline = kDeadline);

  // Posts WM_COMMAND with `id` to the main window.
  bool PostCommand(unsigned id) const;
  bool PostPowerBroadcast(WPARAM event) const;

  // Ends the process at once when it still runs.
  void Terminate();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Top-level windows of `processId` with this class (and title, when given).
HWND FindProcessWindow(DWORD processId, const char* className, const char* title);

// The visible dialogs ("#32770") of `processId` whose caption is exactly `caption`, in window order.
std::vector<HWND> VisibleDialogsOf(DWORD processId, const char* caption);

// Ends every openvpn.exe whose program file lies under `folder` (leftovers of a scenario); returns how many.
int KillDaemonsUnder(const std::string& folder);

// How many openvpn.exe programs run from under `folder`.
int CountDaemonsUnder(const std::string& folder);
// Their process ids.
std::vector<DWORD> DaemonIdsUnder(const std::string& folder);

}  // namespace e2e
