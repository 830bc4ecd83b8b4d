#pragma once
// A throw-away installation for one scenario: corvixgui.exe, bin\openvpn.exe (the fake daemon),
// config\ with the scenario's configurations and an empty log\ folder; route.exe beside the program
// records the route commands instead of running them.
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// One "key: value" line of a fake daemon's record file.
using RecordLine = std::pair<std::string, std::string>;

// One run of the recording route.exe.
struct RouteCall {
  std::string commandLine;
  bool sawSystemRoot = false;
};

// The certificate path beside a configuration file: its extension replaced by ".crt".
std::string CertificatePathBeside(const std::string& configPath);
// A certificate dump holding the two validity lines.
std::string CertificateText(const std::string& notBefore, const std::string& notAfter);
// Writes a certificate valid from 2020 to 2099 beside `configPath`.
void WriteLongValidCertificate(const std::string& configPath);

class Installation {
 public:
  // Builds a fresh folder `name` under `root`, removing whatever an earlier run left there.
  void Create(const std::string& root, const std::string& name, const std::string& programExe,
              const std::string& daemonExe);

  const std::string& Folder() const { return folder_; }
  std::string ProgramPath() const { return folder_ + "\\corvixgui.exe"; }
  std::string DaemonPath() const { return folder_ + "\\bin\\openvpn.exe"; }
  std::string RoutePath() const { return folder_ + "\\route.exe"; }
  std::string ConfigFolder() const { return folder_ + "\\config"; }
  std::string LogPath(const std::string& name) const { return folder_ + "\\log\\" + name + ".log"; }

  // config\<fileName>, written as given (the daemon plays its "#fake" lines), with a certificate
  // beside it that is valid for years, as an installed configuration has.
  void WriteConfig(const std::string& fileName, const std::string& text) const;

  // The certificate beside config\<configFile> (same name, ".crt"), with validity lines in the
  // text dump's date layout ("Mar  1 08:00:00 2030 GMT").
  void WriteCertificate(const std::string& configFile, const std::string& notBefore, const std::string& notAfter) const;
  void RemoveCertificate(const std::string& configFile) const;

  // The first line "openvpn --version" prints; an empty line makes a daemon that prints nothing.
  void SetDaemonVersionLine(const std::string& line) const;

  // The record the fake daemon keeps beside the configuration; empty before its first run.
  std::vector<RecordLine> Record(const std::string& configFile) const;
  std::vector<std::string> RecordValues(const std::string& configFile, const std::string& key) const;

  // The route commands run so far, in order.
  std::vector<RouteCall> RouteCalls() const;

  // The raw bytes of a connection's log file; empty when there is none.
  std::string LogBytes(const std::string& name) const;

 private:
  std::string folder_;
};

// A command line with the management channel's port (new for each run) written as PORT.
std::string WithPortMasked(std::string text);

}  // namespace e2e
