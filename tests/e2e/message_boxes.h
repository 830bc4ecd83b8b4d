#pragma once
// Finds the message boxes a process shows, reads them and presses their buttons. A message box blocks
// the program's thread that shows it, so a scenario answers every box it expects.
#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {

struct MessageBoxSeen {
  HWND window = nullptr;
  std::string caption;
  std::string text;
};

class MessageBoxWatcher {
 public:
  void Watch(DWORD processId) { processId_ = processId; }

  // The next visible box of the process not returned before.
  std::optional<MessageBoxSeen> WaitForBox(Milliseconds deadline = kDeadline);

  // Visible boxes of the process that no scenario step has taken yet.
  std::vector<MessageBoxSeen> OpenBoxes() const;

  // Presses IDOK, IDYES, IDNO... and waits until the box has gone.
  static bool Press(const MessageBoxSeen& box, int button, Milliseconds deadline = kDeadline);

  // Everything returned by WaitForBox so far, in order.
  const std::vector<MessageBoxSeen>& History() const { return history_; }

 private:
  DWORD processId_ = 0;
  std::set<HWND> taken_;
  std::vector<MessageBoxSeen> history_;
};

// A printable form for failure messages: caption and text with line breaks and tabs made visible.
std::string Describe(const MessageBoxSeen& box);

}  // namespace e2e
