#pragma once
// What the proxy scenarios prepare and inspect: the per-user proxy key, the system's proxy setting, the
// credentials file with its security, and the program's dialogs driven from outside.
#include <windows.h>

#include <map>
#include <string>

#include "e2e_support.h"

namespace e2e {

// HKCU\Software\CorVIX-GUI: removed, written (REG_SZ each) and read back. A value whose stored size does not
// count exactly one terminating NUL reads as "<size n>" after its text.
void DeleteProxyKey();
void WriteProxyValues(const std::map<std::string, std::string>& values);
std::map<std::string, std::string> ReadProxyValues();

// The per-user Internet settings: a manually configured proxy list, or none.
void SetSystemProxy(const std::string& server);
void ClearSystemProxy();

// The temporary folder of this user, where the program keeps each run's proxy credentials file.
std::string TempFolder();

// The last argument of a daemon's command line: the credentials file it was told to read.
std::string LastArgument(const std::string& commandLine);

// Empty when `path` is owned by the current user, who has full control, and lets nobody else in; otherwise
// what differs. Wine keeps no descriptor for a file but derives one from the Unix mode, always listing
// SYSTEM and never marked protected, so those two cannot be told here (the Windows tests check the
// descriptor the program builds); a file made without it lists Everyone.
std::string OwnerOnlyProblems(const std::string& path);

// A dialog of the program ("#32770" with a caption) driven as a user would: set an edit's text, click.
class Dialog {
 public:
  Dialog() = default;
  explicit Dialog(HWND window) : window_(window) {}

  // The visible dialog of `processId` with this caption, once its initialisation has run.
  static Dialog WaitFor(DWORD processId, const char* caption, Milliseconds deadline = kDeadline);
  // How many visible dialogs with this caption the process shows.
  static int Count(DWORD processId, const char* caption);

  HWND Handle() const { return window_; }
  bool Exists() const { return window_ && IsWindow(window_); }

  bool Checked(int id) const;
  bool Enabled(int id) const;
  std::string Text(int id) const;
  void SetText(int id, const std::string& text) const;
  // Posted, so a message box the click opens does not block the scenario.
  void Click(int id) const;
  void Close() const;
  bool WaitUntilClosed(Milliseconds deadline = kDeadline) const;

 private:
  HWND window_ = nullptr;
};

}  // namespace e2e
