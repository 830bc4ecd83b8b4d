#pragma once
// What the setup scenarios look at: registry values in a chosen view, shell folders and links, the
// notification area, and files.
#include <windows.h>

#include <optional>
#include <string>

namespace setup_test {

std::optional<std::string> ReadString(HKEY root, const std::string& path, const std::string& name,
                                      REGSAM view = KEY_WOW64_64KEY);
std::optional<DWORD> ReadDword(HKEY root, const std::string& path, const std::string& name);
bool KeyExists(HKEY root, const std::string& path, REGSAM view = KEY_WOW64_64KEY);
// Creates the key when missing; an empty name is the default value.
void WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
void DeleteKeyTree(HKEY root, const std::string& path);

// A shell folder such as CSIDL_COMMON_PROGRAMS, created when missing.
std::string ShellFolder(int csidl);
// Writes a shell link to `target`, as the program's own start-with-Windows entry does.
bool CreateLink(const std::string& linkPath, const std::string& target);
// The target path of a shell link; empty when it cannot be read.
std::string LinkTarget(const std::string& linkPath);

// Whether the notification area holds icon `id` of `window`: only a known icon can be modified.
bool TrayIconPresent(HWND window, UINT id);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Empties and removes a folder tree; no error when it is missing.
void RemoveTree(const std::string& path);

}  // namespace setup_test
