/*
 * Finds a process's message boxes by polling the visible top-level windows and matching the dialog
 * class and the text control. WaitForBox hands out each box once, recording its handle in taken_
 * and its contents in history_, while OpenBoxes lists what is left without taking it. Watch must
 * have set the process id first; Press then answers a box that was read.
 */
#include "message_boxes.h"

namespace e2e {

namespace {

constexpr int kMessageTextId = 0xFFFF;

struct BoxQuery {
  DWORD processId;
  std::vector<HWND> boxes;
};

std::string TextOf(HWND window) {
  // Longer text is cut to 8191 characters, and a failed call gives an empty string.
  std::string text(8192, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A message box is a "#32770" dialog with the static text control 0xFFFF; status windows have none.
BOOL CALLBACK CollectBox(HWND window, LPARAM parameter) {
  auto& query = *reinterpret_cast<BoxQuery*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != query.processId || !IsWindowVisible(window)) return TRUE;
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (lstrcmpA(className, "#32770") == 0 && GetDlgItem(window, kMessageTextId)) query.boxes.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleBoxes(DWORD processId) {
  BoxQuery query{processId, {}};
  // Id 0 is the value before Watch is called, and it gives no boxes.
  if (processId != 0) EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&query));
  return query.boxes;
}

MessageBoxSeen Read(HWND box) { return {box, TextOf(box), TextOf(GetDlgItem(box, kMessageTextId))}; }

}  // namespace

std::optional<MessageBoxSeen> MessageBoxWatcher::WaitForBox(Milliseconds deadline) {
  // A closed box's handle may come back for a later box.
  std::erase_if(taken_, [](HWND box) { return !IsWindow(box); });
  std::optional<MessageBoxSeen> found;
  WaitUntil(
      [&] {
        for (HWND box : VisibleBoxes(processId_)) {
          if (taken_.count(box) != 0) continue;
          found = Read(box);
          return true;
        }
        return false;
      },
      deadline);
  if (found) {
    taken_.insert(found->window);
    history_.push_back(*found);
  }
  return found;
}

std::vector<MessageBoxSeen> MessageBoxWatcher::OpenBoxes() const {
  std::vector<MessageBoxSeen> open;
  for (HWND box : VisibleBoxes(processId_)) {
    if (taken_.count(box) == 0) open.push_back(Read(box));
  }
  return open;
}

bool MessageBoxWatcher::Press(const MessageBoxSeen& box, int button, Milliseconds deadline) {
  // Posted, not sent, so a program that is stuck cannot hold the test past the deadline. The
  // message is the one a click on the button would produce.
  if (!PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0)) return false;
  return WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }, deadline);
}

std::string Describe(const MessageBoxSeen& box) {
  std::string text = "[" + box.caption + "] ";
  for (const char c : box.text) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace e2e
