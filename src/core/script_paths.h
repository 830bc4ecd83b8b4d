#pragma once
// Where a connection's batch scripts live and how they are started.
#include <string>
#include <string_view>

namespace corvix {

inline constexpr std::string_view kPreConnectSuffix = "_pre.bat";
inline constexpr std::string_view kConnectSuffix = "_up.bat";
inline constexpr std::string_view kDisconnectSuffix = "_down.bat";

// "<configDir>\<configName><suffix>": the file name is cut to 99 characters, the whole path to 255.
std::string ScriptPath(std::string_view configDir, std::string_view configName, std::string_view suffix);

// The command line that runs batch file `scriptPath` through the command interpreter `interpreter`:
// both quoted, so that no blank in either path lets the system try a program at a prefix of it.
// The outer pair of quotes after /c is the one the interpreter strips.
std::string ScriptCommandLine(std::string_view interpreter, std::string_view scriptPath);

}  // namespace corvix
