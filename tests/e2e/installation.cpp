/*
 * Builds a scenario's folder on disk and is the go-between for the files in it. Create comes
 * first, since it sets the folder from which the other members derive their paths and makes the
 * subfolders they write to. After that the scenario writes configurations, certificates and the
 * daemon's version line, and reads back the records and logs the programs leave. Nothing is
 * cached: each read opens the file again, so a scenario can poll while the programs run. A missing
 * record or log reads as empty.
 */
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
  // A folder that does not exist is no error here. One that cannot be cleared stops the setup, so
  // files of an earlier run are not mistaken for this one's.
  fs::remove_all(folder_, error);
  ASSERT_FALSE(error) << "cannot clear " << folder_ << ": " << error.message();
  // create_directories also makes the installation folder itself and a missing root. The copies
  // below need the folder and its bin to exist.
  for (const char* sub : {"bin", "config", "log"}) {
    fs::create_directories(folder_ + "\\" + sub, error);
    ASSERT_FALSE(error) << "cannot create " << folder_ << "\\" << sub << ": " << error.message();
  }
  // Without an overwrite option copy_file fails when the target exists, so these copies rely on
  // the folder having been cleared.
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
    // The first bar separates the marker from the command: "SystemRoot|route print" gives "route
    // print" with sawSystemRoot true. Later bars stay in the command, and a line without a bar is
    // skipped.
    if (bar == std::string::npos) continue;
    calls.push_back({line.substr(bar + 1), line.substr(0, bar) == "SystemRoot"});
  }
  return calls;
}

std::string CertificatePathBeside(const std::string& configPath) {
  const std::size_t dot = configPath.rfind('.');
  const std::size_t slash = configPath.find_last_of("\\/");
  // A dot counts only after the last separator. In "C:\a.b\client" the dot is at 4 and the
  // separator at 6, so nothing is cut and the result is "C:\a.b\client.crt".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? configPath.substr(0, dot) : configPath) + ".crt";
}

std::string CertificateText(const std::string& notBefore, const std::string& notAfter) {
  return "Certificate:\r\n"
         "    Data:\r\n"
         "        Version: 3 (0x2)\r\n"
         "        Serial Number: 2 (0x2)\r\n"
         "        Signature Algorithm: sha256WithRSAEncryption\r\n"
         "        Issuer: C=DE, O=Corvix Networks, CN=Corvix CA\r\n"
         "        Validity\r\n"
         "            Not Before: " +
         notBefore +
         "\r\n"
         "            Not After : " +
         notAfter +
         "\r\n"
         "        Subject: C=DE, O=Corvix Networks, CN=client\r\n";
}

void WriteLongValidCertificate(const std::string& configPath) {
  WriteWholeFile(CertificatePathBeside(configPath),
                 CertificateText("Jan  1 00:00:00 2020 GMT", "Dec 31 23:59:59 2099 GMT"));
}

void Installation::WriteConfig(const std::string& fileName, const std::string& text) const {
  WriteWholeFile(ConfigFolder() + "\\" + fileName, text);
  // This replaces a certificate already there, so a scenario that wants another one, or none,
  // calls WriteCertificate or RemoveCertificate after WriteConfig.
  WriteLongValidCertificate(ConfigFolder() + "\\" + fileName);
}

void Installation::WriteCertificate(const std::string& configFile, const std::string& notBefore,
                                    const std::string& notAfter) const {
  WriteWholeFile(CertificatePathBeside(ConfigFolder() + "\\" + configFile), CertificateText(notBefore, notAfter));
}

void Installation::RemoveCertificate(const std::string& configFile) const {
  std::error_code error;
  // Removing a certificate that is not there leaves `error` clear and passes.
  fs::remove(CertificatePathBeside(ConfigFolder() + "\\" + configFile), error);
  ASSERT_FALSE(error) << error.message();
}

void Installation::SetDaemonVersionLine(const std::string& line) const {
  // An empty line gives a file of zero bytes, not one holding a lone line break.
  WriteWholeFile(folder_ + "\\bin\\openvpn-version.txt", line.empty() ? std::string() : line + "\r\n");
}

std::vector<RecordLine> Installation::Record(const std::string& configFile) const {
  std::vector<RecordLine> record;
  const auto text = ReadWholeFile(ConfigFolder() + "\\" + configFile + ".record");
  if (!text) return record;
  for (std::string line : SplitAtLineFeeds(*text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first ": " splits, so a value may contain more of them. A line without one is kept
    // as a key with an empty value, which keeps the record's order and line count.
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
    // The port differs from run to run, so command lines are masked to let a scenario compare them
    // with fixed text. Other values come back as recorded.
    if (lineKey == key) values.push_back(key == "cmdline" ? WithPortMasked(value) : value);
  }
  return values;
}

std::string WithPortMasked(std::string text) {
  static const std::string kOption = "--management 127.0.0.1 ";
  for (std::size_t at = text.find(kOption); at != std::string::npos; at = text.find(kOption, at + 1)) {
    const std::size_t digits = at + kOption.size();
    std::size_t end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Without digits after the address nothing is replaced, so text that is already masked stays
    // as it is.
    if (end > digits) text.replace(digits, end - digits, "PORT");
  }
  return text;
}

std::string Installation::LogBytes(const std::string& name) const { return ReadWholeFile(LogPath(name)).value_or(""); }

}  // namespace e2e
