#include "flood_watch.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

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

FloodWatch::FloodWatch(std::string logPath, long lines, long long lineBytes)
    : path_(std::move(logPath)), lineBytes_(lineBytes), loggedAt_(static_cast<std::size_t>(lines), 0.0) {
  lagMs_.reserve(static_cast<std::size_t>(lines));
}

FloodWatch::~FloodWatch() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void FloodWatch::PollLog() {
  if (file_ == INVALID_HANDLE_VALUE) {
    // The program creates the file when the run starts; sharing lets it go on writing.
    file_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  LARGE_INTEGER size = {};
  if (file_ != INVALID_HANDLE_VALUE && GetFileSizeEx(file_, &size)) {
    // The flood's lines all have the same length, so the size tells which are complete: no reading, which
    // would cost the program's core as much as the lines it measures.
    bytes_ = size.QuadPart;
    const double now = Now();
    const long complete = static_cast<long>(std::min<long long>(bytes_ / lineBytes_, loggedAt_.size()));
    for (; linesInLog_ < complete; ++linesInLog_) loggedAt_[linesInLog_] = now;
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
