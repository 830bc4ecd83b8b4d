// A scriptable stand-in for openvpn.exe. See README.md for the directives.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "channel_log.h"
#include "demo.h"
#include "handle.h"
#include "io.h"
#include "management.h"
#include "player.h"
#include "proxy.h"
#include "record.h"
#include "script.h"
#include "version.h"

namespace fake_daemon {
namespace {

struct Arguments {
  bool version = false;
  std::optional<std::string> service;  // the exit event's name
  std::optional<std::string> config;
  bool message_channel = false;  // "--msg-channel N": started by the interactive service
};

// Picks out the options needed here and passes over all others without an error. When an option is
// repeated, the last value counts.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--version") {
      arguments.version = true;
    } else if (option == "--service" && i + 1 < argc) {
      // Reached only when a value follows; a --service at the very end is passed over.
      arguments.service = argv[++i];
      if (i + 1 < argc) ++i;  // the event's initial state, always "0"
    } else if (option == "--config" && i + 1 < argc) {
      arguments.config = argv[++i];
    } else if (option == "--msg-channel") {
      arguments.message_channel = true;
    }
  }
  return arguments;
}

std::string CurrentFolder() {
  char folder[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  // GetCurrentDirectoryA returns 0 on failure and the size it needs when the buffer is too small;
  // both give an empty string.
  return std::string(folder, length < MAX_PATH ? length : 0);
}

int PlayConfig(const std::string& config_file, Run& run) {
  auto text = ReadWholeFile(config_file);
  if (!text) {
    WriteOut("Options error: cannot read configuration file: " + config_file + "\r\n");
    return 1;
  }
  auto script = ReadDirectives(*text);
  // A configuration with at least one directive is played as a script; one with none gets the
  // built-in start-up and then waits.
  if (!script.empty()) return Play(script, run);
  PlayConnectingSequence(VersionLine(), config_file);
  return WaitUntilTold(run);
}

int RunDaemon(const Arguments& arguments) {
  if (!arguments.config) {
    // Comes before the sink is set, so it reaches standard output even with --msg-channel.
    WriteOut("Options error: no --config given\r\n");
    return 1;
  }
  // Its output goes nowhere: what it prints becomes the channel's log.
  if (arguments.message_channel) SetOutputSink(PrintToChannelLog);
  Record record(*arguments.config + ".record");
  record.Line("cmdline", GetCommandLineA());
  record.Line("cwd", CurrentFolder());
  RecordProxyOptions(__argc, __argv, record);
  const std::string event_name = arguments.service.value_or("openvpn_exit");
  // SYNCHRONIZE is enough to wait on the event, but not to set it.
  UniqueHandle exit_event(OpenEventA(SYNCHRONIZE, FALSE, event_name.c_str()));
  if (!exit_event) record.Line("event", "cannot open " + event_name);
  // Run gets the bare handle, null when the event could not be opened; exit_event keeps the
  // ownership and has to outlive the run.
  Run run{record,
          exit_event.get(),
          {},
          ManagementPort(__argc, __argv),
          *arguments.config + ".record",
          ManagementHold(__argc, __argv),
          arguments.message_channel};
  int code = PlayConfig(*arguments.config, run);
  record.Line("exit", std::to_string(code));
  return code;
}

}  // namespace
}  // namespace fake_daemon

int main(int argc, char** argv) {
  auto arguments = fake_daemon::ParseArguments(argc, argv);
  if (arguments.version) return fake_daemon::PrintVersion();
  // StartHelper runs this same program as, for example, `openvpn --decoy 25340
  // "a.ovpn.decoy.record"`: four arguments with the program's name. This has to come before
  // RunDaemon, which would end with an error for want of a --config.
  if (argc == 4 && std::string_view(argv[1]) == "--decoy") {
    return fake_daemon::RunDecoy(static_cast<std::uint16_t>(atoi(argv[2])), argv[3]);
  }
  if (argc == 4 && std::string_view(argv[1]) == "--squat") {
    return fake_daemon::RunSquatter(static_cast<std::uint16_t>(atoi(argv[2])), argv[3]);
  }
  return fake_daemon::RunDaemon(arguments);
}
