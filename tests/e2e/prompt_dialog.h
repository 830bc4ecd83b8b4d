#pragma once
// The program's prompt dialogs ("#32770"): the pass phrase (caption "CorVix", edit 151), the user name and
// password (caption "CorVix - User Authentication", edits 181 and 182, and for a static challenge its text 183
// and answer 184) and any other question of the daemon (caption "CorVix - Sign-in", question 171, answer 172),
// driven as a user would.
#include <windows.h>

#include <string>

#include "e2e_support.h"

namespace e2e {

constexpr const char* kPassphraseCaption = "CorVix";
constexpr const char* kUserAuthCaption = "CorVix - User Authentication";
constexpr int kPassphraseEdit = 151;
constexpr int kUsernameEdit = 181;
constexpr int kPasswordEdit = 182;
// A static challenge in the user name dialog: its question and its answer.
constexpr int kChallengeText = 183;
constexpr int kChallengeEdit = 184;
// Any other question of the daemon: a challenge, a proxy's password, a confirmation.
constexpr const char* kQuestionCaption = "CorVix - Sign-in";
constexpr int kQuestionText = 171;
constexpr int kQuestionEdit = 172;

class PromptDialog {
 public:
  PromptDialog() = default;
  explicit PromptDialog(HWND window) : window_(window) {}

  // The next visible dialog of `processId` with this caption, other than `other`.
  static PromptDialog WaitFor(DWORD processId, const char* caption, Milliseconds deadline = kDeadline,
                              HWND other = nullptr);
  // Whether any such dialog is visible now.
  static bool AnyOpen(DWORD processId, const char* caption);

  HWND Handle() const { return window_; }
  bool Exists() const { return window_ && IsWindow(window_); }
  bool WaitUntilGone(Milliseconds deadline = kDeadline) const;

  // Types `text` into edit `controlId` (the text goes across as UTF-16).
  bool SetText(int controlId, const std::wstring& text) const;
  std::wstring Text(int controlId) const;
  LONG Style(int controlId) const;
  // Whether control `controlId` exists and is shown.
  bool Shows(int controlId) const;

  // Clicks OK (IDOK) or Cancel (IDCANCEL).
  bool Click(int buttonId) const;

 private:
  HWND window_ = nullptr;
};

}  // namespace e2e
