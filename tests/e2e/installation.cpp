#include "installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "e2e_support.h"

namespace e2e {

namespace fs = std::filesystem;

void Installation::Create(const std::string& root, const std::string& name, const std::string& programExe,
                          const std::string& daemonExe) {
  folder_ = root + "\\" + name;
  std::error_code error;
  fs::remove_all(folder_, error);
  ASSERT_FALSE(error) << "cannot clear " << folder_ << ": " << error.message();
  for (const char* sub : {"bin", "config", "log"}) {
    fs::create_directories(folder_ + "\\" + sub, error);
    ASSERT_FALSE(error) << "cannot create " << folder_ << "\\" << sub << ": " << error.message();
  }
  fs::copy_file(programExe, ProgramPath(), error);
  ASSERT_FALSE(error) << "cannot copy " << programExe << ": " << error.message();
  fs::copy_file(daemonExe, DaemonPath(), error);
  ASSERT_FALSE(error) << "cannot copy " << daemonExe << ": " << error.message();
  // The recording route.exe is built beside the fake daemon. Beside the program it is found before the
  // system's own, so no scenario can ever change a real route.
  const fs::path routeExe = fs::path(daemonExe).parent_path() / "route.exe";
  fs::copy_file(routeExe, RoutePath(), error);
  ASSERT_FALSE(error) << "cannot copy " << routeExe.string() << ": " << error.message();
}

std::vector<RouteCall> Installation::RouteCalls() const {
  std::vector<RouteCall> calls;
  const auto text = ReadWholeFile(folder_ + "\\route.record");
  if (!text) return calls;
  for (std::string line : SplitAtLineFeeds(*text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    calls.push_back({line.substr(bar + 1), line.substr(0, bar) == "SystemRoot"});
  }
  return calls;
}

void Installation::WriteConfig(const std::string& fileName, const std::string& text) const {
  WriteWholeFile(ConfigFolder() + "\\" + fileName, text);
}

void Installation::SetDaemonVersionLine(const std::string& line) const {
  WriteWholeFile(folder_ + "\\bin\\openvpn-version.txt", line.empty() ? std::string() : line + "\r\n");
}

std::vector<RecordLine> Installation::Record(const std::string& configFile) const {
  std::vector<RecordLine> record;
  const auto text = ReadWholeFile(ConfigFolder() + "\\" + configFile + ".record");
  if (!text) return record;
  for (std::string line : SplitAtLineFeeds(*text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) {
      record.emplace_back(line, std::string());
    } else {
      record.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
  }
  return record;
}

std::vector<std::string> Installation::RecordValues(const std::string& configFile, const std::string& key) const {
  std::vector<std::string> values;
  for (const auto& [lineKey, value] : Record(configFile)) {
    if (lineKey == key) values.push_back(value);
  }
  return values;
}

std::string Installation::LogBytes(const std::string& name) const { return ReadWholeFile(LogPath(name)).value_or(""); }

}  // namespace e2e
