#pragma once
// Writes small zip archives (stored entries) for the package scenarios, so each scenario can say its
// entries, hostile names included, in place.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;  // stored name, bytes

std::uint32_t Crc32(const std::string& data);

// A whole archive: local headers with the data, the central directory and the end record.
std::string StoredZip(const ZipEntries& entries);

}  // namespace e2e
