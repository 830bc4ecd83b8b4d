#pragma once
// Finding the configuration files: which entries count, in which order, with which names and log paths.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection_table.h"
#include "message_format.h"
#include "settings.h"

namespace corvix {

enum class ExtensionMatch { NoMatch, Match, Directory };

struct DirEntry {
  std::string name;
  bool isDirectory = false;
};

// Lists a folder in the order the system returns its entries ("." and ".." included); nothing when it
// cannot be opened.
using DirectoryLister = std::function<std::optional<std::vector<DirEntry>>(const std::string& folder)>;
using MessageSink = std::function<void(std::uint16_t messageId, const MessageArgs& args)>;

ExtensionMatch MatchConfigExtension(const DirEntry& entry, std::string_view extension);

// Builds `source` with its extension replaced by `newExtension` into `dest`, for a buffer of `capacity`
// characters (terminating zero included). False when it does not fit.
bool ReplaceExtension(std::string& dest, std::size_t capacity, std::string_view source,
                      std::string_view newExtension);

// Rebuilds the table from settings.config_dir and one level of sub-folders. Problems go to `messages`.
void ScanConfigFolder(ConnectionTable& table, const Settings& settings, const DirectoryLister& list,
                      const MessageSink& messages);

// The first --connect name that matches no file name among all 50 records (ignoring case), if any.
std::optional<std::string> FindUnknownConnectName(const ConnectionTable& table, const Settings& settings);

}  // namespace corvix
