#pragma once
// Where the routing's exclude list lives: "exclude.txt" in the folder of the table's first entry.
#include <string>

#include "connection_table.h"

namespace corvix {

inline constexpr const char* kExcludeFileName = "exclude.txt";

// The first entry's folder; with an empty table (no configuration yet) the configured `config_dir`,
// where the first configuration will appear.
std::string ExcludeListFolder(const ConnectionTable& table, const std::string& configDir);

}  // namespace corvix
