/*
 * Turns the text of the exclude file into addresses and builds the route commands for them. Text
 * is split into lines, each line is cleaned and checked, and only entries that pass as IPv4
 * addresses are returned. The command builders insert their arguments unchecked, so entries should
 * come from that filter.
 */
#include "exclude_list.h"

#include "route_lines.h"

namespace corvix {

namespace {

constexpr std::string_view kEncodedLineEnd = "#13#10";

std::string WithoutEncodedLineEnds(std::string text) {
  // Each search restarts at the front because an erase can join a new match: "#13#13#10#10"
  // becomes "#13#10", which the next pass removes.
  std::size_t found;
  while ((found = text.find(kEncodedLineEnd)) != std::string::npos) text.erase(found, kEncodedLineEnd.size());
  return text;
}

// The cast keeps bytes above 127 from turning negative where char is signed and being trimmed as
// control characters.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlankOrControl(text[start])) ++start;
  while (end > start && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(start, end - start);
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;  // a line has begun that no line end has closed yet
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      open = false;
      // Skips the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(current));
  return lines;
}

std::vector<std::string> ExcludeEntries(const std::vector<std::string>& lines) {
  std::vector<std::string> entries;
  for (const std::string& line : lines) {
    // Encoded line ends go first, so blanks that stood before them are then at the edge and get
    // trimmed too.
    const std::string entry = Trimmed(WithoutEncodedLineEnds(line));
    if (entry.empty() || entry[0] == '#' || !IsIpv4Address(entry)) continue;
    entries.push_back(entry);
  }
  return entries;
}

std::string ExcludeAddCommand(const std::string& entry, const std::string& defaultGateway) {
  return "route add " + entry + " mask 255.255.255.255 " + defaultGateway;
}

std::string ExcludeDeleteCommand(const std::string& entry) { return "route delete " + entry + " mask 255.255.255.255"; }

std::string ExcludeListFolder(const ConnectionTable& table, const std::string& configDir) {
  return table.count.load() > 0 ? table.records[0].config_dir : configDir;
}

}  // namespace corvix
