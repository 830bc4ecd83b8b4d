#pragma once
// A "--command" run of corvixgui.exe with its standard output on a pipe the scenario reads.
#include <windows.h>

#include <optional>
#include <string>

#include "e2e_support.h"

namespace e2e {

class CommandCaller {
 public:
  CommandCaller() = default;
  CommandCaller(const CommandCaller&) = delete;
  CommandCaller& operator=(const CommandCaller&) = delete;
  ~CommandCaller();

  // Starts `exePath --command <arguments>`; false when it could not be started.
  bool Start(const std::string& exePath, const std::string& arguments);

  // Waits for its end and collects what it printed; nullopt when it did not end within the deadline
  // (it is ended then).
  std::optional<DWORD> Finish(Milliseconds deadline = kDeadline);

  const std::string& Output() const { return output_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE outputRead_ = nullptr;
  std::string output_;
};

struct CallerResult {
  std::optional<DWORD> exitCode;  // nullopt: it did not start or did not end
  std::string output;
};

// Start and Finish in one.
CallerResult RunCommand(const std::string& exePath, const std::string& arguments, Milliseconds deadline = kDeadline);

}  // namespace e2e
