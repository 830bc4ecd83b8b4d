/*
 * Reads and operates a dialog of another process through its window handle. WaitFor polls by class
 * and title and wraps what it finds; the handle stays null if the deadline passes, so callers
 * check Exists. Nothing is cached: each query asks the window afresh.
 */
#include "status_window.h"

#include "program.h"

namespace e2e {

namespace {

constexpr UINT kSendTimeoutMs = 5000;

// Gives -1 when the window does not answer in time, so a hung program cannot block the test.
// LogText turns that into an empty text.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) return -1;
  return static_cast<LRESULT>(result);
}

}  // namespace

StatusWindow StatusWindow::WaitFor(DWORD processId, const std::string& name, Milliseconds deadline) {
  const std::string title = "CorVix Connection (" + name + ")";
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindProcessWindow(processId, "#32770", title.c_str())) != nullptr; }, deadline);
  return StatusWindow(window);
}

std::string StatusWindow::TrafficLine() const {
  constexpr int kTrafficLineId = 167;
  HWND line = Exists() ? GetDlgItem(window_, kTrafficLineId) : nullptr;
  // Its own visibility: the window itself hides once connected.
  if (!line || (GetWindowLongA(line, GWL_STYLE) & WS_VISIBLE) == 0) return std::string();
  char text[512] = {};
  GetWindowTextA(line, text, sizeof text);
  return text;
}

std::string StatusWindow::StateLine() const {
  if (!Exists()) return "<no window>";
  char text[512] = {};
  GetWindowTextA(GetDlgItem(window_, kStateLineId), text, sizeof text);
  return text;
}

bool StatusWindow::WaitForStateLine(const std::string& text, Milliseconds deadline) const {
  return WaitUntil([&] { return StateLine() == text; }, deadline);
}

std::string StatusWindow::LogText() const {
  HWND log = GetDlgItem(window_, kLogId);
  if (!log) return std::string();
  const LRESULT length = SendWithTimeout(log, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return std::string();
  // WM_GETTEXT counts the terminating null in the buffer size but not in its result: length 10
  // needs 11 characters, returns 10, and the resize drops the null.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendWithTimeout(log, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

int StatusWindow::LogLineCount() const {
  HWND log = GetDlgItem(window_, kLogId);
  return log ? static_cast<int>(SendWithTimeout(log, EM_GETLINECOUNT, 0, 0)) : -1;
}

bool StatusWindow::Click(int controlId) const {
  // Posted, not sent, so the call returns without waiting for the handler; true means only that
  // the click was queued.
  return Exists() && PostMessageA(window_, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(GetDlgItem(window_, controlId)));
}

}  // namespace e2e
