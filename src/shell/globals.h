#pragma once
// The program's process-wide records: settings, connection table, exit code and the controller.
#include <atomic>

#include "connection_table.h"
#include "settings.h"

namespace corvix {

Settings& TheSettings();
ConnectionTable& TheTable();

// The process exit code, set by the start-up step that ends the program.
extern std::atomic<int> g_exitCode;

// Raised by a start-up step to end start-up; the exit code has been set before.
struct StartupEnded {};

}  // namespace corvix
