#pragma once
// A connection's status window ("#32770", title "CorVix Connection (<name>)") as seen from outside.
#include <windows.h>

#include <string>

#include "e2e_support.h"

namespace e2e {

class StatusWindow {
 public:
  StatusWindow() = default;
  explicit StatusWindow(HWND window) : window_(window) {}

  // Waits for the status window of configuration `name` in process `processId`.
  static StatusWindow WaitFor(DWORD processId, const std::string& name, Milliseconds deadline = kDeadline);

  HWND Handle() const { return window_; }
  bool Exists() const { return window_ && IsWindow(window_); }
  bool Visible() const { return Exists() && IsWindowVisible(window_); }

  std::string StateLine() const;
  // The traffic line below the log; empty while it is hidden.
  std::string TrafficLine() const;
  bool WaitForStateLine(const std::string& text, Milliseconds deadline = kDeadline) const;

  // The rich-edit log's text and line count, asked with messages the system carries across processes.
  std::string LogText() const;
  int LogLineCount() const;

  // Clicks Disconnect (163), Reconnect (164) or Hide (165).
  bool Click(int controlId) const;

 private:
  HWND window_ = nullptr;
};

constexpr int kStateLineId = 161;
constexpr int kLogId = 162;
constexpr int kDisconnectButton = 163;
constexpr int kReconnectButton = 164;
constexpr int kHideButton = 165;

}  // namespace e2e
