#include "flood_watch.h"

#include <algorithm>
#include <cstdlib>

#include "probe_support.h"

namespace bench {

namespace {

constexpr UINT kAnswerTimeoutMs = 2000;

double Percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
  return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result) != 0;
}

}  // namespace

FloodWatch::FloodWatch(std::string logPath, long lines)
    : path_(std::move(logPath)), loggedAt_(static_cast<std::size_t>(lines), 0.0) {
  lagMs_.reserve(static_cast<std::size_t>(lines));
}

FloodWatch::~FloodWatch() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void FloodWatch::TakeLine(const std::string& line, double now) {
  ++linesInLog_;
  const long number = std::atol(line.c_str());
  if (number >= 1 && number <= static_cast<long>(loggedAt_.size()) && loggedAt_[number - 1] == 0) {
    loggedAt_[number - 1] = now;
  }
}

void FloodWatch::PollLog() {
  if (file_ == INVALID_HANDLE_VALUE) {
    // The program creates the file when the run starts; sharing lets it go on writing.
    file_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file_ != INVALID_HANDLE_VALUE) {
    char chunk[64 * 1024];
    DWORD got = 0;
    while (ReadFile(file_, chunk, sizeof chunk, &got, nullptr) && got > 0) {
      bytes_ += got;
      const double now = Now();
      for (DWORD i = 0; i < got; ++i) {
        if (chunk[i] != '\n') {
          partial_ += chunk[i];
          continue;
        }
        TakeLine(partial_, now);
        partial_.clear();
      }
    }
  }
  if (pendingShown_ <= lastShown_) return;
  for (long n = lastShown_ + 1; n <= pendingShown_ && n <= static_cast<long>(loggedAt_.size()); ++n) {
    double& logged = loggedAt_[n - 1];
    if (logged == 0) logged = pendingShownAt_;  // never seen in the file before the window: no measurable lag
    lagMs_.push_back(std::max(0.0, pendingShownAt_ - logged) * 1000);
  }
  lastShown_ = pendingShown_;
}

void FloodWatch::PollWindow(HWND logEdit) {
  const long shown = LastShownNumber(logEdit);
  if (shown <= pendingShown_) return;
  pendingShown_ = shown;
  pendingShownAt_ = Now();
}

LagSummary FloodWatch::Lags() const {
  std::vector<double> sorted = lagMs_;
  std::sort(sorted.begin(), sorted.end());
  LagSummary summary;
  summary.lines = static_cast<long>(sorted.size());
  summary.medianMs = Percentile(sorted, 0.5);
  summary.p99Ms = Percentile(sorted, 0.99);
  summary.worstMs = sorted.empty() ? 0 : sorted.back();
  return summary;
}

long LastShownNumber(HWND logEdit) {
  if (!logEdit) return 0;
  // Only messages without pointers inside, and WM_GETTEXT, cross processes safely: the window's first line
  // (its number is enough) and the count of lines give the last one, the flood's lines being numbered
  // one after the other. The text ends with a line break, so the last line counted is empty.
  char top[16] = {};
  DWORD_PTR copied = 0;
  DWORD_PTR count = 0;
  if (!Ask(logEdit, WM_GETTEXT, sizeof top, reinterpret_cast<LPARAM>(top), copied) ||
      !Ask(logEdit, EM_GETLINECOUNT, 0, 0, count)) {
    return -1;
  }
  if (copied == 0 || top[0] < '0' || top[0] > '9' || count < 2) return 0;
  return std::atol(top) + static_cast<long>(count) - 2;
}

}  // namespace bench
