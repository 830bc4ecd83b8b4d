#pragma once
// Shared pieces of the in-process Windows tests: a watcher that answers this process's message boxes,
// a hidden window, deadlines, and resets of the program's global records.
#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "globals.h"

namespace corvix::testing {

// Waits until `condition` holds or the deadline passes; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct SeenBox {
  std::string caption;
  std::string text;
};

// Finds the visible "#32770" windows of this process from a thread of its own, records their caption
// and text, and presses `button`, so the code under test keeps calling MessageBoxA for real.
class MessageBoxWatcher {
 public:
  explicit MessageBoxWatcher(int button = IDOK)
      : button_(button), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), thread_([this] { Run(); }) {}
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
  ~MessageBoxWatcher() {
    SetEvent(stop_);
    thread_.join();
    CloseHandle(stop_);
  }

  std::vector<SeenBox> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
  }

  // The texts of the boxes seen so far, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const SeenBox& box : Boxes()) texts.push_back(box.text);
    return texts;
  }

 private:
  void Run() {
    while (WaitForSingleObject(stop_, 10) == WAIT_TIMEOUT) {
      EnumWindows(&MessageBoxWatcher::Visit, reinterpret_cast<LPARAM>(this));
      // Forget boxes that have gone, so a reused handle is answered again.
      std::erase_if(answered_, [](HWND box) { return !IsWindow(box); });
    }
  }

  static BOOL CALLBACK Visit(HWND window, LPARAM self) {
    reinterpret_cast<MessageBoxWatcher*>(self)->Answer(window);
    return TRUE;
  }

  void Answer(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || answered_.count(window)) return;
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) != "#32770") return;
    SeenBox box;
    box.caption = WindowText(window);
    box.text = WindowText(GetDlgItem(window, 0xFFFF));
    {
      std::lock_guard lock(mutex_);
      boxes_.push_back(box);
    }
    answered_.insert(window);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, button_)));
  }

  static std::string WindowText(HWND window) {
    if (!window) return {};
    std::string text(4096, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  const int button_;
  HANDLE stop_;
  mutable std::mutex mutex_;
  std::vector<SeenBox> boxes_;
  std::set<HWND> answered_;
  std::thread thread_;
};

// A hidden top-level window that stands in for the program's main window.
class HiddenWindow {
 public:
  HiddenWindow()
      : window_(CreateWindowExA(0, "STATIC", "corvix win test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr)) {}
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;
  ~HiddenWindow() {
    if (window_) DestroyWindow(window_);
  }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Empties every record of the connection table and sets its count to 0.
inline void ResetTable() {
  ConnectionTable& table = TheTable();
  for (ConnectionRecord& record : table.records) {
    record.config_file.clear();
    record.config_name.clear();
    record.config_dir.clear();
    record.log_path.clear();
    record.ip.Set({});
    record.state = ConnectionState::Disconnected;
    record.connected_since = 0.0;
    record.status_window = nullptr;
    record.traffic.Begin();
  }
  table.count = 0;
}

// Fresh settings that load the catalogue from this test program's own resources.
inline void ResetSettings() {
  TheSettings() = Settings{};
  TheSettings().hInstance = GetModuleHandleA(nullptr);
}

}  // namespace corvix::testing
