#pragma once
// Small helpers the scenarios share: paths handed over by ctest, waiting with a deadline, files and lines.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// How long a scenario waits for something the program does by itself. Generous: Wine on a busy
// two-core machine can be slow to start processes.
constexpr Milliseconds kDeadline = 20s;

// "/work/main/build/x.exe" -> "Z:\work\main\build\x.exe"; a path that already has a drive is kept.
std::string WindowsPathFromHost(const std::string& path);

// The Windows path of a file named by an environment variable (set by ctest); fails the test when missing.
std::string PathFromEnvironment(const char* variable);

// Polls `condition` until it holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds deadline = kDeadline);

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);

// Splits on LF; a CR before the LF stays with its line. The text after the last LF is the last entry
// unless it is empty.
std::vector<std::string> SplitAtLineFeeds(const std::string& text);

// Splits text as a rich edit returns it (CR, LF or CR LF ends a line) and drops empty lines.
std::vector<std::string> NonEmptyLines(const std::string& text);

bool StartsWith(const std::string& text, const std::string& prefix);

}  // namespace e2e
