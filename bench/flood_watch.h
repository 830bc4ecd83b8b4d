#pragma once
// Follows a flood from another process as it reaches the log file and the status window's log, and works
// out how far the window trails the file. The flood's lines have one length and line n starts with its
// number, so the file's size and the window's last line tell where every line is.
#include <windows.h>

#include <string>
#include <vector>

namespace bench {

struct LagSummary {
  long lines = 0;  // lines the window has caught up with
  double medianMs = 0;
  double p99Ms = 0;
  double worstMs = 0;
};

class FloodWatch {
 public:
  FloodWatch(std::string logPath, long lines, long long lineBytes);
  ~FloodWatch();
  FloodWatch(const FloodWatch&) = delete;
  FloodWatch& operator=(const FloodWatch&) = delete;

  // Notes the lines the file gained since the last call; the first marks the flood's start.
  void PollLog();
  // Reads the number of the window's last line; a line counts as shown once it or a later one is there
  // (a batch larger than the window keeps only its newest lines). Call right before PollLog, so that
  // anything the window shows is already in the file as read.
  void PollWindow(HWND logEdit);

  long long LogBytes() const { return bytes_; }
  long LinesInLog() const { return linesInLog_; }
  long LastShown() const { return lastShown_; }
  double FirstLineAt() const { return loggedAt_.empty() ? 0 : loggedAt_[0]; }
  LagSummary Lags() const;

 private:
  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  long long lineBytes_;
  long long bytes_ = 0;
  long linesInLog_ = 0;
  long lastShown_ = 0;
  long pendingShown_ = 0;  // read from the window, applied after the next file read
  double pendingShownAt_ = 0;
  std::vector<double> loggedAt_;  // per line number - 1; 0 while not yet seen
  std::vector<double> lagMs_;
};

// The number of the flood line at the end of the rich edit; 0 when it shows none, -1 when the window does
// not answer.
long LastShownNumber(HWND logEdit);

}  // namespace bench
