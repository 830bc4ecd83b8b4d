/*
 * Holds the process-wide records; the function-local statics are built on first use.
 */
#include "globals.h"

namespace corvix {

std::atomic<int> g_exitCode{0};

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

ConnectionTable& TheTable() {
  static ConnectionTable table;
  return table;
}

}  // namespace corvix
