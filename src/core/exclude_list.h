#pragma once
// The exclude list: hosts reached outside the tunnel, one IPv4 address per line of "exclude.txt".
#include <string>
#include <string_view>
#include <vector>

#include "connection_table.h"

namespace corvix {

// The lines of a text: CR LF, CR or LF ends a line; the line ends are dropped. A text that ends in a
// line end has no empty last line.
std::vector<std::string> SplitTextLines(std::string_view text);

// The addresses of the exclude file's lines, in file order: each line without "#13#10" and without
// blanks and control characters at both ends; empty lines, comment lines (starting with "#") and lines
// that are not an IPv4 address are skipped (an entry goes into a route command).
std::vector<std::string> ExcludeEntries(const std::vector<std::string>& lines);

std::string ExcludeAddCommand(const std::string& entry, const std::string& defaultGateway);
std::string ExcludeDeleteCommand(const std::string& entry);

inline constexpr const char* kExcludeFileName = "exclude.txt";

// Where the file lives: the folder of the table's first entry; with an empty table (no configuration
// yet) the configured `config_dir`, where the first configuration will appear.
std::string ExcludeListFolder(const ConnectionTable& table, const std::string& configDir);

}  // namespace corvix
