/*
 * Drives a dialog of another process by its window handle and control ids. Text is sent with a
 * time limit, so a hung program fails the call instead of the test run hanging with it; a missing
 * control gives false, 0 or an empty string.
 */
#include "prompt_dialog.h"

#include "program.h"

namespace e2e {

namespace {

constexpr UINT kSendTimeoutMs = 5000;

}  // namespace

PromptDialog PromptDialog::WaitFor(DWORD processId, const char* caption, Milliseconds deadline, HWND other) {
  HWND window = nullptr;
  WaitUntil(
      [&] {
        for (HWND candidate : VisibleDialogsOf(processId, caption)) {
          // No break: of several matches the last one listed is taken. At the deadline window is
          // still null, and Exists then tells the caller.
          if (candidate != other) window = candidate;
        }
        return window != nullptr;
      },
      deadline);
  return PromptDialog(window);
}

bool PromptDialog::AnyOpen(DWORD processId, const char* caption) {
  return !VisibleDialogsOf(processId, caption).empty();
}

bool PromptDialog::WaitUntilGone(Milliseconds deadline) const {
  return WaitUntil([&] { return !Exists() || !IsWindowVisible(window_); }, deadline);
}

bool PromptDialog::SetText(int controlId, const std::wstring& text) const {
  HWND edit = GetDlgItem(window_, controlId);
  DWORD_PTR result = 0;
  return edit &&
         SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &result) &&
         result == TRUE;
}

std::wstring PromptDialog::Text(int controlId) const {
  wchar_t text[512] = {};
  HWND edit = GetDlgItem(window_, controlId);
  DWORD_PTR copied = 0;
  // 512 counts the ending null, so longer text is cut to 511 characters.
  if (!edit || !SendMessageTimeoutW(edit, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                                    kSendTimeoutMs, &copied)) {
    return std::wstring();
  }
  return std::wstring(text, copied);
}

LONG PromptDialog::Style(int controlId) const {
  HWND control = GetDlgItem(window_, controlId);
  return control ? GetWindowLongA(control, GWL_STYLE) : 0;
}

bool PromptDialog::Shows(int controlId) const {
  HWND control = GetDlgItem(window_, controlId);
  return control && IsWindowVisible(control);
}

bool PromptDialog::Click(int buttonId) const {
  HWND button = GetDlgItem(window_, buttonId);
  // Posted, so the call returns without waiting for what the click sets off.
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

}  // namespace e2e
