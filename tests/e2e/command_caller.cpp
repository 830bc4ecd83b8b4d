/*
 * Runs the program with `--command` as a child process and captures what it prints. Start makes a
 * pipe whose write end becomes the child's output and error, Finish waits for the child and then
 * drains the pipe into `output_`, and RunCommand chains both. Start has to come first, since
 * Finish without a process returns nullopt.
 */
#include "command_caller.h"

#include "process_start.h"

namespace e2e {

CommandCaller::~CommandCaller() {
  // Still set only when Finish was not called or ran out of time, so a child that hangs is killed
  // here with exit code 99.
  if (process_) {
    TerminateProcess(process_, 99);
    CloseHandle(process_);
  }
  if (outputRead_) CloseHandle(outputRead_);
}

bool CommandCaller::Start(const std::string& exePath, const std::string& arguments) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outputWrite = nullptr;
  if (!CreatePipe(&outputRead_, &outputWrite, &inherit, 0)) return false;
  // The pipe was created with both ends inheritable; the child must get the write end alone.
  SetHandleInformation(outputRead_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = outputWrite;
  startup.hStdError = outputWrite;
  std::string commandLine = "\"" + exePath + "\" --command " + arguments;
  const std::string folder = exePath.substr(0, exePath.find_last_of('\\'));
  PROCESS_INFORMATION process = {};
  const bool started = corvix::win::StartProcessRetrying([&] {
    return CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                          &startup, &process);
  });
  // Only the child holds the write end now: the pipe ends when the child does.
  CloseHandle(outputWrite);
  if (!started) return false;
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  return true;
}

std::optional<DWORD> CommandCaller::Finish(Milliseconds deadline) {
  if (!process_) return std::nullopt;
  // On a timeout the pipe stays unread and `process_` stays set, which leaves the child to the
  // destructor.
  if (WaitForSingleObject(process_, static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(outputRead_, buffer, sizeof buffer, &read, nullptr) && read > 0) output_.append(buffer, read);
  DWORD exitCode = 0;
  GetExitCodeProcess(process_, &exitCode);
  CloseHandle(process_);
  process_ = nullptr;
  return exitCode;
}

CallerResult RunCommand(const std::string& exePath, const std::string& arguments, Milliseconds deadline) {
  CommandCaller caller;
  if (!caller.Start(exePath, arguments)) return {};
  const std::optional<DWORD> exitCode = caller.Finish(deadline);
  return {exitCode, caller.Output()};
}

}  // namespace e2e
