/*
 * Fills the connection table from the configuration folder and the folders directly below it. The
 * top level is walked first, adding matching files and remembering subfolders; these are listed
 * afterwards, and a file whose name the table already holds is reported and left out. Each added
 * file gets its display name, log path and auto-connect mark in FillRecord. Directory listing and
 * messages go through the caller's functions. FindUnknownConnectName is meant for a table that has
 * been scanned, since it looks for the --connect names among its records.
 */
#include "config_scan.h"

#include <algorithm>

#include "text.h"

namespace corvix {

namespace {

constexpr std::uint16_t kMessageTooManyConfigs = 1201;
constexpr std::uint16_t kMessageNoLogName = 1202;
constexpr std::uint16_t kMessageDuplicateName = 1251;
constexpr std::string_view kConfExtension = "conf";
constexpr std::string_view kOvpnExtension = "ovpn";
constexpr std::string_view kLogExtension = "log";
constexpr std::size_t kMaxSubFolders = 50;

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '\\';
  path += name;
  return CutText(path, kPathCapacity);
}

// The names given with --connect, up to the first empty one.
std::vector<std::string_view> ConnectNames(const Settings& settings) {
  // The views point into settings.connect_list, so they hold only while that list is unchanged.
  std::vector<std::string_view> names;
  for (const std::string& name : settings.connect_list) {
    if (name.empty() || names.size() == kMaxConnections) break;
    names.push_back(name);
  }
  return names;
}

bool IsConnectName(std::string_view fileName, const Settings& settings) {
  for (std::string_view name : ConnectNames(settings)) {
    if (TextEqualsIgnoreCase(name, fileName)) return true;
  }
  return false;
}

// Extensions tried on every file, in order: the configured one unless it is a built-in one, then the two
// built-in ones. A file may enter the table once for each extension it matches.
std::vector<std::string_view> ExtensionsToTry(const std::string& configured) {
  // "txt" gives txt, conf, ovpn; "OVPN" gives just conf, ovpn. The configured entry is a view into
  // the caller's string, which must outlive the result.
  std::vector<std::string_view> extensions;
  if (!TextEqualsIgnoreCase(configured, kConfExtension) && !TextEqualsIgnoreCase(configured, kOvpnExtension)) {
    extensions.push_back(configured);
  }
  extensions.push_back(kConfExtension);
  extensions.push_back(kOvpnExtension);
  return extensions;
}

// Serves one scan: it keeps references to the caller's objects, and subFolders_ is never emptied,
// so a second Run would list the old folders again.
class ConfigScan {
 public:
  ConfigScan(ConnectionTable& table, const Settings& settings, const DirectoryLister& list,
             const MessageSink& messages)
      : table_(table),
        settings_(settings),
        list_(list),
        messages_(messages),
        extensions_(ExtensionsToTry(settings.ext_string)) {}

  void Run() {
    // Reset before listing, so a folder that can't be listed leaves an empty table. The records
    // themselves are not cleared; FillRecord overwrites them one by one.
    table_.count = 0;
    const auto topLevel = list_(settings_.config_dir);
    if (!topLevel) return;
    ScanTopLevel(*topLevel);
    ScanSubFolders();
  }

 private:
  bool IsFull() const { return table_.count.load() >= static_cast<int>(kMaxConnections); }

  void ReportFull() const { messages_(kMessageTooManyConfigs, {std::int64_t{kMaxConnections}}); }

  void ScanTopLevel(const std::vector<DirEntry>& entries) {
    for (const DirEntry& entry : entries) {
      if (IsFull() || !AddMatches(entry, settings_.config_dir, false)) {
        ReportFull();
        return;
      }
      RememberSubFolder(entry);
    }
  }

  void ScanSubFolders() {
    for (const std::string& folder : subFolders_) {
      const auto entries = list_(folder);
      // One subfolder that can't be listed doesn't stop the others.
      if (!entries) continue;
      for (const DirEntry& entry : *entries) {
        if (IsFull() || !AddMatches(entry, folder, true)) {
          ReportFull();
          return;
        }
      }
    }
  }

  void RememberSubFolder(const DirEntry& entry) {
    // Following "." would scan the configuration folder a second time, and ".." would leave it.
    if (!entry.isDirectory || entry.name == "." || entry.name == "..") return;
    // Folders past the limit are left out without a message.
    if (subFolders_.size() < kMaxSubFolders) subFolders_.push_back(JoinPath(settings_.config_dir, entry.name));
  }

  // False when the table ran full before every match was added.
  bool AddMatches(const DirEntry& entry, const std::string& folder, bool checkDuplicates) {
    for (std::string_view extension : extensions_) {
      if (MatchConfigExtension(entry, extension) != ExtensionMatch::Match) continue;
      if (!AddFile(entry.name, folder, extension, checkDuplicates)) return false;
    }
    return true;
  }

  // False when the table is full.
  bool AddFile(const std::string& fileName, const std::string& folder, std::string_view extension,
               bool checkDuplicates) {
    // Only subfolder files are checked, against everything added so far, so a top-level file wins
    // over one of the same name further down. A duplicate returns true because the scan should go
    // on.
    if (checkDuplicates && HoldsFileName(fileName)) {
      messages_(kMessageDuplicateName, {fileName});
      return true;
    }
    // A file matching both an empty configured extension and a built-in one enters twice; the second
    // entry must not run past the table.
    if (IsFull()) return false;
    const int index = table_.count.load();
    FillRecord(table_.records[index], fileName, folder, extension);
    // Raised only after the record is filled, so an index below count names a finished record.
    table_.count = index + 1;
    return true;
  }

  bool HoldsFileName(std::string_view fileName) const {
    const int count = table_.count.load();
    for (int i = 0; i < count; ++i) {
      if (TextEqualsIgnoreCase(table_.records[i].config_file, fileName)) return true;
    }
    return false;
  }

  void FillRecord(ConnectionRecord& record, const std::string& fileName, const std::string& folder,
                  std::string_view extension) {
    record.config_file = CutText(fileName, kPathCapacity);
    record.config_dir = CutText(folder, kPathCapacity);
    // The extra 1 is the dot: "home.ovpn" has 9 characters, 9 - 4 - 1 = 4, which leaves "home".
    // MatchConfigExtension has already made sure the name is long enough for this not to wrap
    // around. With an empty extension the whole file name is kept.
    const std::size_t nameLength = extension.empty() ? fileName.size() : fileName.size() - extension.size() - 1;
    record.config_name = CutText(std::string_view(fileName).substr(0, nameLength), kPathCapacity);
    // Compares the full file name, so "--connect home" doesn't mark "home.ovpn".
    record.auto_connect = IsConnectName(fileName, settings_) ? 1 : 0;
    std::string logName;
    if (ReplaceExtension(logName, kPathCapacity + 1, fileName, kLogExtension)) {
      record.log_path = JoinPath(settings_.log_dir, logName);
    } else {
      // Better no log than another configuration's log left over from an earlier scan.
      record.log_path.clear();
      messages_(kMessageNoLogName, {fileName});
    }
  }

  ConnectionTable& table_;
  const Settings& settings_;
  const DirectoryLister& list_;
  const MessageSink& messages_;
  const std::vector<std::string_view> extensions_;
  std::vector<std::string> subFolders_;
};

}  // namespace

ExtensionMatch MatchConfigExtension(const DirEntry& entry, std::string_view extension) {
  if (entry.isDirectory) return ExtensionMatch::Directory;
  // An empty extension takes every file, whatever its name.
  if (extension.empty()) return ExtensionMatch::Match;
  // At least one character must come before the dot: ".conf" alone is no configuration.
  if (entry.name.size() < extension.size() + 2) return ExtensionMatch::NoMatch;
  const std::size_t dot = entry.name.size() - extension.size() - 1;
  const bool matches =
      entry.name[dot] == '.' && TextEqualsIgnoreCase(std::string_view(entry.name).substr(dot + 1), extension);
  return matches ? ExtensionMatch::Match : ExtensionMatch::NoMatch;
}

bool ReplaceExtension(std::string& dest, std::size_t capacity, std::string_view source,
                      std::string_view newExtension) {
  // Capacity counts a closing zero, hence the + 1 here and the kPathCapacity + 1 in FillRecord.
  // This refusal leaves dest as it was, while the later one empties it.
  if (capacity == 0 || source.size() + 1 > capacity) return false;
  dest.assign(source);
  // Only a dot after the last backslash starts an extension.
  const std::size_t mark = dest.find_last_of("\\.");
  // "home.ovpn" is cut to "home"; in "a.b\c" the last mark is the backslash, so nothing is cut.
  if (mark != std::string::npos && dest[mark] == '.') dest.resize(mark);
  // The 2 stands for the dot and the closing zero: "home" with "log" needs 4 + 3 + 2 = 9.
  if (dest.size() + newExtension.size() + 2 > capacity) {
    dest.clear();
    return false;
  }
  dest += '.';
  dest += newExtension;
  return true;
}

void ScanConfigFolder(ConnectionTable& table, const Settings& settings, const DirectoryLister& list,
                      const MessageSink& messages) {
  ConfigScan(table, settings, list, messages).Run();
}

std::optional<std::string> FindUnknownConnectName(const ConnectionTable& table, const Settings& settings) {
  for (std::string_view name : ConnectNames(settings)) {
    const bool found = std::any_of(table.records.begin(), table.records.end(), [name](const ConnectionRecord& r) {
      return TextEqualsIgnoreCase(r.config_file, name);
    });
    // Stops at the first missing name, in the order given; with no names at all the result is
    // nullopt.
    if (!found) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace corvix
