#include "player.h"

#include <map>
#include <string>
#include <vector>

#include "channel_questions.h"
#include "flood.h"
#include "management.h"

namespace fake_daemon {
namespace {

using Step = std::optional<int> (*)(const std::string& argument, Run& run);

// Answers without a line end (user name and password) count as complete
// once nothing more has arrived for this long.
constexpr DWORD kBurstQuietMs = 200;

std::optional<int> BadArgument(const std::string& what, const std::string& argument, Run& run) {
  run.record.Line("error", "bad argument for " + what + ": " + argument);
  return std::nullopt;
}

std::optional<int> Print(const std::string& argument, Run&) {
  WriteOut(argument + "\r\n");
  return std::nullopt;
}

std::optional<int> PrintLf(const std::string& argument, Run&) {
  WriteOut(argument + "\n");
  return std::nullopt;
}

std::optional<int> Raw(const std::string& argument, Run&) {
  WriteOut(Unescape(argument));
  return std::nullopt;
}

std::optional<int> Stderr(const std::string& argument, Run&) {
  WriteErr(argument + "\r\n");
  return std::nullopt;
}

// How long a prompt of a run whose output goes nowhere waits for its answer over the channel.
constexpr DWORD kChannelAnswerMs = 120000;

std::optional<int> Prompt(const std::string& argument, Run& run) {
  if (run.message_channel) {
    if (auto answer = AskOverChannel(argument, kChannelAnswerMs, run)) run.record.Line("answer", *answer);
    return std::nullopt;
  }
  WriteOut(argument);
  if (auto line = run.input.ReadLine()) run.record.Line("answer", *line);
  if (run.input.closed()) run.record.Line("stdin", "closed");
  return std::nullopt;
}

std::optional<int> PromptRaw(const std::string& argument, Run& run) {
  if (run.message_channel) {
    if (auto answer = AskOverChannel(argument, kChannelAnswerMs, run)) run.record.Line("answer", Visible(*answer));
    return std::nullopt;
  }
  WriteOut(argument);
  std::string burst = run.input.ReadBurst(kBurstQuietMs);
  if (!burst.empty()) run.record.Line("answer", Visible(burst));
  if (run.input.closed()) run.record.Line("stdin", "closed");
  return std::nullopt;
}

// "MS TEXT": the prompt without a line end, then the answer's bytes exactly as they came, line end
// included. No line end within MS records what did arrive as "received-timeout".
std::optional<int> Ask(const std::string& argument, Run& run) {
  const size_t blank = argument.find(' ');
  auto ms = ParseCount(argument.substr(0, blank));
  if (!ms || blank == std::string::npos) return BadArgument("ask", argument, run);
  if (run.message_channel) {
    // A channel answer has no line end: it is recorded as it came, or as nothing when it did not.
    const auto answer = AskOverChannel(argument.substr(blank + 1), static_cast<DWORD>(*ms), run);
    run.record.Line(answer ? "received" : "received-timeout", Escaped(answer.value_or("")));
    return std::nullopt;
  }
  WriteOut(argument.substr(blank + 1));
  bool timed_out = false;
  const std::string bytes = run.input.ReadThroughLineFeed(static_cast<DWORD>(*ms), timed_out);
  run.record.Line(timed_out ? "received-timeout" : "received", Escaped(bytes));
  if (run.input.closed()) run.record.Line("stdin", "closed");
  return std::nullopt;
}

// Deaf to the exit event on purpose: this is how a test makes a daemon that
// is slow to stop.
std::optional<int> SleepFor(const std::string& argument, Run& run) {
  auto ms = ParseCount(argument);
  if (!ms) return BadArgument("sleep", argument, run);
  Sleep(static_cast<DWORD>(*ms));
  return std::nullopt;
}

// N [LEN [MODE]]: MODE "block" (the default) gathers lines into large writes, "line" writes each alone.
std::optional<int> FloodLines(const std::string& argument, Run& run) {
  std::vector<std::string> words;
  for (size_t start = 0; start <= argument.size();) {
    size_t blank = argument.find(' ', start);
    if (blank == std::string::npos) blank = argument.size();
    if (blank > start) words.push_back(argument.substr(start, blank - start));
    start = blank + 1;
  }
  if (words.empty() || words.size() > 3) return BadArgument("flood", argument, run);
  auto lines = ParseCount(words[0]);
  auto length = words.size() > 1 ? ParseCount(words[1]) : std::optional<unsigned long>(80);
  const std::string mode = words.size() > 2 ? words[2] : "block";
  if (!lines || !length || (mode != "block" && mode != "line")) return BadArgument("flood", argument, run);
  Flood(*lines, *length, mode == "line" ? FloodWrites::Lines : FloodWrites::Blocks);
  return std::nullopt;
}

std::optional<int> Wait(const std::string& argument, Run& run) {
  if (argument.empty()) return WaitUntilTold(run);
  auto ms = ParseCount(argument);
  if (!ms) return BadArgument("wait", argument, run);
  return WaitForExit(run, static_cast<DWORD>(*ms));
}

// Holds the script until a test has looked at what it needs to (it creates the
// file); deaf to the exit event like sleep.
std::optional<int> WaitForFile(const std::string& argument, Run& run) {
  const size_t blank = argument.find(' ');
  const std::string name = argument.substr(0, blank);
  auto ms = blank == std::string::npos ? std::optional<unsigned long>(30000) : ParseCount(argument.substr(blank + 1));
  if (name.empty() || !ms) return BadArgument("waitfor", argument, run);
  const ULONGLONG deadline = GetTickCount64() + *ms;
  while (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() >= deadline) {
      run.record.Line("waitfor", "timeout " + name);
      return std::nullopt;
    }
    Sleep(20);
  }
  run.record.Line("waitfor", name);
  return std::nullopt;
}

std::optional<int> Exit(const std::string& argument, Run& run) {
  auto code = ParseInteger(argument);
  if (!code) return BadArgument("exit", argument, run);
  return static_cast<int>(*code);
}

const std::map<std::string, Step>& Steps() {
  static const std::map<std::string, Step> steps = {
      {"print", Print},      {"printlf", PrintLf},     {"raw", Raw}, {"stderr", Stderr},
      {"prompt", Prompt},    {"promptraw", PromptRaw}, {"ask", Ask}, {"sleep", SleepFor},
      {"flood", FloodLines}, {"wait", Wait},           {"exit", Exit}, {"waitfor", WaitForFile},
      {"management", OpenManagement}, {"mgmt", SendManagement}, {"mgmt-drop", DropManagement},
      {"mgmt-await", AwaitManagement}, {"traffic", SetTraffic},
  };
  return steps;
}

}  // namespace

std::optional<int> WaitForExit(Run& run, DWORD ms) {
  HANDLE handles[2] = {ChannelSignal(), run.exit_event};
  const DWORD count = run.exit_event ? 2 : 1;
  const DWORD result = WaitForMultipleObjects(count, handles, FALSE, ms);
  if (result == WAIT_TIMEOUT) return std::nullopt;
  if (result == WAIT_OBJECT_0) {
    run.record.Line("management", "signal SIGTERM");
  } else if (result == WAIT_OBJECT_0 + 1) {
    run.record.Line("event", "signalled");
  } else {
    run.record.Line("event", "wait failed");
    return 1;
  }
  WriteOut("SIGTERM[hard,] received, process exiting\r\n");
  return 0;
}

bool ToldToExit(const Run& run) {
  if (WaitForSingleObject(ChannelSignal(), 0) == WAIT_OBJECT_0) return true;
  return run.exit_event && WaitForSingleObject(run.exit_event, 0) == WAIT_OBJECT_0;
}

int WaitUntilTold(Run& run) { return WaitForExit(run, INFINITE).value_or(1); }

int Play(const std::vector<Directive>& script, Run& run) {
  for (const Directive& directive : script) {
    auto step = Steps().find(directive.name);
    if (step == Steps().end()) {
      run.record.Line("error", "unknown directive " + directive.name);
      continue;
    }
    if (auto code = step->second(directive.argument, run)) return *code;
  }
  return WaitUntilTold(run);
}

}  // namespace fake_daemon
