#include "launch_programs.h"

#include <windows.h>

#include "exclude_list.h"
#include "globals.h"
#include "line_breaks_file.h"
#include "messages.h"
#include "program_path.h"
#include "text.h"
#include "unique_handle.h"

namespace corvix {

namespace {

constexpr std::size_t kCommandCapacity = 199;

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The setting's program, quoted when the whole setting names one, then the file in quotes.
std::string ProgramCommand(const std::string& program, const std::string& file) {
  return QuoteProgramPath(program, IsFile) + " \"" + file + "\"";
}

void EditFile(const std::string& folder, const std::string& file) {
  const std::string path = folder + "\\" + file;
  // Editors show LF-only files as one long line; a failure here is no reason not to open the file. A
  // path too long for the command would be cut to the name of some other file: that one is not touched.
  if (path.size() <= kCommandCapacity) NormalizeLineBreaksInFile(path);
  const std::string command = ProgramCommand(TheSettings().editor, path);
  if (!LaunchProgram(command, folder)) ShowMessageById(1102, {TheSettings().editor});
}

}  // namespace

bool LaunchProgram(const std::string& commandLine, const std::string& folder) {
  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
  startup.cb = sizeof startup;
  startup.dwFlags = 0;
  startup.wShowWindow = SW_SHOWDEFAULT;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nullptr;
  std::string command = CutText(commandLine, kCommandCapacity);
  PROCESS_INFORMATION process = {};
  // The viewer needs none of our handles; daemon pipe ends must not leak into it.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return false;
  }
  win::UniqueHandle processHandle(process.hProcess);
  win::UniqueHandle threadHandle(process.hThread);
  return true;
}

void ViewLog(int index) {
  const Settings& settings = TheSettings();
  const std::string command = ProgramCommand(settings.log_viewer, TheTable().records[index].log_path);
  if (!LaunchProgram(command, settings.log_dir)) ShowMessageById(1101, {settings.log_viewer});
}

void EditConfig(int index) {
  const ConnectionRecord& record = TheTable().records[index];
  EditFile(record.config_dir, record.config_file);
}

void EditExcludeList() { EditFile(ExcludeListFolder(TheTable(), TheSettings().config_dir), kExcludeFileName); }

}  // namespace corvix
