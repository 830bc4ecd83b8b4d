#include "interactive_service.h"

#include <filesystem>
#include <system_error>

#include "e2e_support.h"
#include "installation.h"

namespace e2e {

bool InteractiveServiceStandIn::Start(const Installation& install, const std::string& behaviour) {
  // An instance from an earlier Start must end first, because Windows does not let a running
  // executable be overwritten.
  Stop();
  folder_ = install.Folder() + "\\bin";
  const std::string exe = folder_ + "\\interactiveservice.exe";
  std::error_code error;
  std::filesystem::copy_file(PathFromEnvironment("FAKE_INTERACTIVE_SERVICE_EXE"), exe,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  SetBehaviour(behaviour);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::string commandLine = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder_.c_str(), &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  // An early exit ends the wait at once instead of using up the deadline, and the last check turns
  // it into false even if "ready" was recorded.
  return WaitUntil([&] { return !RecordValues("ready").empty() || !Running(); }) && Running();
}

void InteractiveServiceStandIn::SetBehaviour(const std::string& behaviour) const {
  WriteWholeFile(folder_ + "\\interactiveservice.txt", behaviour + "\r\n");
}

void InteractiveServiceStandIn::Stop() {
  if (Running()) {
    TerminateProcess(process_.get(), 99);
    // TerminateProcess returns before the process is gone, so this waits up to ten seconds for its
    // end.
    WaitForSingleObject(process_.get(), 10000);
  }
  process_.reset();
}

bool InteractiveServiceStandIn::Running() const {
  // A wait of zero only asks: a timeout means the process has not ended.
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::vector<std::string> InteractiveServiceStandIn::RecordValues(const std::string& key) const {
  std::vector<std::string> values;
  const auto text = ReadWholeFile(folder_ + "\\interactiveservice.record");
  if (!text) return values;
  // With the separator included, "pid" does not match a longer key that begins with it.
  const std::string prefix = key + ": ";
  for (std::string line : SplitAtLineFeeds(*text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, prefix)) values.push_back(line.substr(prefix.size()));
  }
  return values;
}

}  // namespace e2e
