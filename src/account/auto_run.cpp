/*
 * Switches the start at logon on and off by writing or deleting a shell link, and tells whether it
 * is on by looking for that file. The path is worked out again on each call, and an empty string
 * carries a failed folder lookup through to the shortcut functions, which then do nothing or
 * answer false. A toggle changes the file first, looks again, and only then stores the automatic
 * connection setting.
 */
#include "auto_run.h"

#include <objbase.h>
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "com_ref.h"
#include "globals.h"
#include "settings_store.h"
#include "startup_shortcut.h"

namespace corvix {

namespace {

// The first conversion only measures. Passing the byte length instead of -1 keeps the terminating
// null out of the count, and empty text returns early because the API refuses a length of zero.
std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

std::string GetSpecialFolder(int folderId) {
  char path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, path, folderId, TRUE)) return {};
  return path;
}

std::string AutoRunShortcutPath() { return StartupShortcutPath(GetSpecialFolder(CSIDL_COMMON_STARTUP)); }

std::string OwnProgramPath() {
  // Grows the buffer for paths beyond MAX_PATH, which the call would otherwise cut silently.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A cut path returns the buffer size itself, so only a smaller length proves that all of it
    // fitted: 260 returned for 260 bytes leads to a retry with 520.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool CreateShortcut(const std::string& target, const std::string& shortcutPath, const std::string& description,
                    const std::string& arguments) {
  // Locals are destroyed in reverse order, so both COM references are released before this object
  // goes.
  win::ComApartment apartment;
  if (!apartment.usable()) return false;
  win::ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out()))) {
    return false;
  }
  win::ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return false;
  link->SetArguments(arguments.c_str());
  link->SetDescription(description.c_str());
  if (FAILED(link->SetPath(target.c_str()))) return false;
  return SUCCEEDED(file->Save(Widen(shortcutPath).c_str(), FALSE));
}

bool ShortcutExists(const std::string& shortcutPath) {
  if (shortcutPath.empty()) return false;
  const DWORD attributes = GetFileAttributesA(shortcutPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void SetShortcut(const std::string& shortcutPath, bool on, const std::string& target) {
  if (shortcutPath.empty()) return;
  if (on) {
    // The result is dropped here; ToggleAutoRun notices a failed write by looking for the file.
    CreateShortcut(target, shortcutPath, kShortcutName, "");
  } else if (ShortcutExists(shortcutPath)) {
    DeleteFileA(shortcutPath.c_str());
  }
}

bool IsAutoRunEnabled() { return ShortcutExists(AutoRunShortcutPath()); }

void SetAutoRun(bool on) { SetShortcut(AutoRunShortcutPath(), on, OwnProgramPath()); }

bool ToggleAutoRun() {
  SetAutoRun(!IsAutoRunEnabled());
  // What is stored follows the shortcut as it now is: where it could not be written (no right to the
  // all-users folder), automatic connection is not switched on for a start that will never happen.
  const bool enabled = IsAutoRunEnabled();
  TheSettings().enable_auto_connect.assign(1, enabled ? '1' : '0');
  WriteSetting("enable_auto_connect", TheSettings().enable_auto_connect);
  return enabled;
}

}  // namespace corvix
