// The configuration scan over folders of hostile names, and the --connect names checked against it.
#include <memory>

#include "config_scan.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  corvix::Settings settings;
  settings.config_dir = input.Text();
  settings.ext_string = input.Text();
  settings.connect_list = input.Texts(input.Byte() % 8);
  // Each entry: a flag byte (directory, listing fails) and a name; a sub-folder lists the same entries.
  std::vector<corvix::DirEntry> entries;
  bool subFolderFails = false;
  while (!input.Empty() && entries.size() < 200) {
    const unsigned flags = input.Byte();
    subFolderFails = subFolderFails || (flags & 2) != 0;
    entries.push_back({input.Text(), (flags & 1) != 0});
  }
  const corvix::DirectoryLister list = [&](const std::string& folder) -> std::optional<std::vector<corvix::DirEntry>> {
    if (folder != settings.config_dir && subFolderFails) return std::nullopt;
    return entries;
  };
  auto table = std::make_unique<corvix::ConnectionTable>();
  corvix::ScanConfigFolder(*table, settings, list, [](std::uint16_t, const corvix::MessageArgs&) {});
  FUZZ_ASSERT(table->count.load() >= 0 && table->count.load() <= static_cast<int>(corvix::kMaxConnections));
  (void)corvix::FindUnknownConnectName(*table, settings);
  for (const corvix::DirEntry& entry : entries) {
    (void)corvix::MatchConfigExtension(entry, settings.ext_string);
    std::string dest;
    if (corvix::ReplaceExtension(dest, 260, entry.name, "log")) FUZZ_ASSERT(dest.size() < 260);
  }
  return 0;
}
