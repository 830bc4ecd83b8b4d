#include "prompt_dialog.h"

#include <vector>

namespace e2e {

namespace {

constexpr UINT kSendTimeoutMs = 5000;

struct DialogQuery {
  DWORD processId;
  const char* caption;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM parameter) {
  auto& query = *reinterpret_cast<DialogQuery*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != query.processId || !IsWindowVisible(window)) return TRUE;
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  char title[128] = {};
  GetWindowTextA(window, title, sizeof title);
  if (lstrcmpA(className, "#32770") == 0 && lstrcmpA(title, query.caption) == 0) query.found.push_back(window);
  return TRUE;
}

std::vector<HWND> OpenDialogs(DWORD processId, const char* caption) {
  DialogQuery query{processId, caption, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

}  // namespace

PromptDialog PromptDialog::WaitFor(DWORD processId, const char* caption, Milliseconds deadline, HWND other) {
  HWND window = nullptr;
  WaitUntil(
      [&] {
        for (HWND candidate : OpenDialogs(processId, caption)) {
          if (candidate != other) window = candidate;
        }
        return window != nullptr;
      },
      deadline);
  return PromptDialog(window);
}

bool PromptDialog::AnyOpen(DWORD processId, const char* caption) { return !OpenDialogs(processId, caption).empty(); }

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

bool PromptDialog::Click(int buttonId) const {
  HWND button = GetDlgItem(window_, buttonId);
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

}  // namespace e2e
