#include "exclude_list.h"

namespace corvix {

std::string ExcludeListFolder(const ConnectionTable& table, const std::string& configDir) {
  return table.count.load() > 0 ? table.records[0].config_dir : configDir;
}

}  // namespace corvix
