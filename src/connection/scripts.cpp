// The batch scripts a configuration may have beside it: <name>_pre.bat before its daemon starts,
// <name>_up.bat once the tunnel is up, <name>_down.bat before the daemon is told to exit.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "connection_hooks.h"
#include "globals.h"
#include "messages.h"
#include "process_start.h"
#include "script_paths.h"
#include "sent_message_wait.h"
#include "status_window.h"
#include "unique_handle.h"

namespace corvix {

using win::FindHandle;
using win::UniqueHandle;

namespace {

constexpr DWORD kPollMs = 1000;

std::string ScriptPathOf(const ScriptConfig& config, std::string_view suffix) {
  return ScriptPath(config.folder, config.name, suffix);
}

bool ScriptExists(const std::string& path) {
  WIN32_FIND_DATAA found = {};
  const FindHandle search(FindFirstFileA(path.c_str(), &found));
  return search.valid();
}

// The system's own command interpreter, named in full so that no search can find another one.
std::string CommandInterpreter() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "cmd.exe";
  return std::string(folder, length) + "\\cmd.exe";
}

// Starts the script in the configuration's folder. It inherits no handle of this program: it must
// never hold a daemon's pipe ends, which would keep a connection's output open after its daemon ended.
UniqueHandle StartScript(const std::string& folder, const std::string& path) {
  const std::string interpreter = CommandInterpreter();
  std::string commandLine = ScriptCommandLine(interpreter, path);
  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
  startup.cb = sizeof startup;
  startup.dwFlags = 0;
  const DWORD flags = FirstChar(TheSettings().show_script_window) == '1' ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW;
  PROCESS_INFORMATION process = {};
  const bool started = win::StartProcessRetrying([&] {
    return CreateProcessA(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  });
  if (!started) return UniqueHandle();
  CloseHandle(process.hThread);
  return UniqueHandle(process.hProcess);
}

enum class WaitOutcome { Ended, StillRunning, Failed };

struct ScriptWait {
  WaitOutcome outcome;
  DWORD exitCode;
};

// Waits up to `seconds` for the script to end. A script that outlives the wait keeps running.
ScriptWait WaitForScript(HANDLE process, int seconds) {
  const DWORD waited = win::WaitAnsweringSentMessages(process, static_cast<DWORD>(seconds > 0 ? seconds : 0) * kPollMs);
  if (waited == WAIT_TIMEOUT) return {WaitOutcome::StillRunning, 0};
  DWORD exitCode = 0;
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &exitCode)) return {WaitOutcome::Failed, 0};
  return {WaitOutcome::Ended, exitCode};
}

// The pre-connect and disconnect scripts: waited for up to their time-out, without messages.
void RunQuietScript(const ScriptConfig& config, std::string_view suffix, int timeoutSeconds,
                    std::optional<UINT> stateText) {
  const std::string path = ScriptPathOf(config, suffix);
  if (!ScriptExists(path)) return;
  if (stateText) SetStateLine(config.index, *stateText);
  const UniqueHandle script = StartScript(config.folder, path);
  if (script) WaitForScript(script.get(), timeoutSeconds);
}

void ReportConnectScript(const ScriptWait& wait, const std::string& path, int timeoutSeconds) {
  switch (wait.outcome) {
    case WaitOutcome::Failed:
      ShowMessageById(1247, {path});
      break;
    case WaitOutcome::StillRunning:
      ShowMessageById(1249, {static_cast<std::int64_t>(timeoutSeconds)});
      break;
    case WaitOutcome::Ended:
      if (wait.exitCode != 0)
        ShowMessageById(1248, {static_cast<std::int64_t>(static_cast<std::int32_t>(wait.exitCode))});
      break;
  }
}

// The connect step's exclude routes and timers and the disconnect step's clean-up come one after the
// other: a stop that took its step before the connect step's check makes that step add nothing, and one
// that took it after waits here until the adds are done, so it removes every route that was added.
std::mutex g_stepEffectsLock;

// <name>_up.bat: waited for up to its time-out (none when it is 0), with a message when it failed.
void RunUpScript(int index, bool quiet) {
  const ScriptConfig config = ScriptConfigOf(index);
  const std::string path = ScriptPathOf(config, kConnectSuffix);
  if (!ScriptExists(path)) return;
  if (!quiet) SetStateLine(index, 1244);
  const UniqueHandle script = StartScript(config.folder, path);
  if (!script) {
    ShowMessageById(1246, {path});
    return;
  }
  const int timeout = TheSettings().connectscript_timeout_value;
  if (timeout == 0) return;
  ReportConnectScript(WaitForScript(script.get(), timeout), path, timeout);
}

}  // namespace

ScriptConfig ScriptConfigOf(int index) {
  const ConnectionRecord& record = TheTable().records[index];
  return {index, record.config_dir, record.config_name};
}

void RunPreConnectScript(int index) {
  RunQuietScript(ScriptConfigOf(index), kPreConnectSuffix, TheSettings().preconnectscript_timeout_value, std::nullopt);
}

void RunConnectScript(int index, bool quiet) {
  TheConnectionHooks().watchCertificate(index);
  {
    const std::lock_guard<std::mutex> lock(g_stepEffectsLock);
    TheConnectionHooks().connectStep();
  }
  RunUpScript(index, quiet);
}

bool RunConnectStep(int index, RunId run) {
  // Reading the certificate may ask the user: no lock is held meanwhile, so a Disconnect is never held up.
  TheConnectionHooks().watchCertificate(index);
  {
    const std::lock_guard<std::mutex> lock(g_stepEffectsLock);
    if (!RunGoesOn(TheTable().records[index], run)) return false;
    TheConnectionHooks().connectStep();
  }
  RunUpScript(index, false);
  return true;
}

void RunDisconnectScript(const ScriptConfig& config, bool quiet) {
  {
    const std::lock_guard<std::mutex> lock(g_stepEffectsLock);
    TheConnectionHooks().disconnectStep();
  }
  RunQuietScript(config, kDisconnectSuffix, TheSettings().disconnectscript_timeout_value,
                 quiet ? std::nullopt : std::optional<UINT>(1245));
}

}  // namespace corvix
