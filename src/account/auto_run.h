#pragma once
// Starting with Windows: a shell shortcut to this program in the Startup folder shared by all users.
// Its presence is the setting.
#include <string>

namespace corvix {

// SHGetSpecialFolderPathA with creation allowed; empty when the folder is unknown.
std::string GetSpecialFolder(int folderId);

// "<all-users Startup>\Corvix GUI.lnk"; empty without a Startup folder.
std::string AutoRunShortcutPath();

// The full path of this program's file, as the shortcut starts it at logon.
std::string OwnProgramPath();

// Writes a shell link at `shortcutPath` (replacing one that is there); true when the file was saved.
bool CreateShortcut(const std::string& target, const std::string& shortcutPath, const std::string& description,
                    const std::string& arguments);

// A file (not a folder) at `shortcutPath`; false for an empty path.
bool ShortcutExists(const std::string& shortcutPath);

// Creates the shortcut to `target`, or deletes it when it exists; an empty path does nothing.
void SetShortcut(const std::string& shortcutPath, bool on, const std::string& target);

// Whether the shortcut is there, and creating or deleting it.
bool IsAutoRunEnabled();
void SetAutoRun(bool on);

// Menu command "Auto run": switches the shortcut, stores `enable_auto_connect` as the state it is now
// in ("1" when it exists) and returns that state.
bool ToggleAutoRun();

}  // namespace corvix
