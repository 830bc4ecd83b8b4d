#include "launch_programs.h"

#include <windows.h>

#include <vector>

#include "command_runner.h"
#include "exclude_list.h"
#include "globals.h"
#include "line_breaks_file.h"
#include "messages.h"
#include "program_lookup.h"
#include "text.h"
#include "unique_handle.h"

namespace corvix {

namespace {

constexpr std::size_t kCommandCapacity = 199;

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Where a viewer or editor named without a folder is looked for: the program's
// and the system's folders, then the absolute folders of PATH; never the
// current folder.
std::vector<std::string> ProgramSearchFolders() {
  std::vector<std::string> folders = CommandFolders();
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.emplace_back(windows, length);
  const DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
  if (size > 0) {
    std::string path(size, '\0');
    const DWORD got = GetEnvironmentVariableA("PATH", path.data(), size);
    path.resize(got < size ? got : 0);
    for (std::string& folder : AbsolutePathEntries(path)) folders.push_back(std::move(folder));
  }
  return folders;
}

// The setting's program by its full path, in quotes, its arguments, then the
// file in quotes; the program part is empty when the program cannot be found.
ProgramCommand ProgramCommandFor(const std::string& setting, const std::string& file) {
  ProgramCommand command = ResolveProgramSetting(setting, ProgramSearchFolders(), IsFile);
  command.arguments = '"' + command.program + '"' + command.arguments + " \"" + file + "\"";
  return command;
}

bool LaunchSetting(const std::string& setting, const std::string& file, const std::string& folder) {
  const ProgramCommand command = ProgramCommandFor(setting, file);
  return !command.program.empty() && LaunchProgram(command.program, command.arguments, folder);
}

void EditFile(const std::string& folder, const std::string& file) {
  const std::string path = folder + "\\" + file;
  // Editors show LF-only files as one long line; a failure here is no reason
  // not to open the file. A path too long for the command would be cut to the
  // name of some other file: that one is not touched.
  if (path.size() <= kCommandCapacity) NormalizeLineBreaksInFile(path);
  if (!LaunchSetting(TheSettings().editor, path, folder)) ShowMessageById(1102, {TheSettings().editor});
}

}  // namespace

bool LaunchProgram(const std::string& program, const std::string& commandLine, const std::string& folder) {
  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
  startup.cb = sizeof startup;
  startup.dwFlags = 0;
  startup.wShowWindow = SW_SHOWDEFAULT;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nullptr;
  std::string command = CutText(commandLine, kCommandCapacity);
  PROCESS_INFORMATION process = {};
  // The viewer needs none of our handles; daemon pipe ends must not leak into
  // it.
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return false;
  }
  win::UniqueHandle processHandle(process.hProcess);
  win::UniqueHandle threadHandle(process.hThread);
  return true;
}

void ViewLog(int index) {
  const Settings& settings = TheSettings();
  if (!LaunchSetting(settings.log_viewer, TheTable().records[index].log_path, settings.log_dir)) {
    ShowMessageById(1101, {settings.log_viewer});
  }
}

void EditConfig(int index) {
  const ConnectionRecord& record = TheTable().records[index];
  EditFile(record.config_dir, record.config_file);
}

void EditExcludeList() { EditFile(ExcludeListFolder(TheTable(), TheSettings().config_dir), kExcludeFileName); }

}  // namespace corvix
