#pragma once
// The scenarios' start against the real daemon: the e2e installation with the real openvpn.exe as bin\openvpn.exe,
// client configurations that reach the tier's servers on 127.0.0.1, and requests to the Linux side that starts and
// stops those servers.
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "prompt_dialog.h"
#include "unique_handle.h"

namespace e2e {

// The servers scripts/test-real-daemon.sh runs; each listens on 127.0.0.1.
enum class Server {
  Certificate,  // clients show a certificate
  Password,     // clients give a user name and a password
  Restartable,  // like Certificate; scenarios stop and start it
  // Clients give a user name and a password, and the user name decides what more the server asks
  // (tests/real-daemon/servers/signin-verify.sh): "static", "dynamic", "browser", or the UTF-8 user.
  Signin,
  // Like Certificate, pinging its clients every two seconds and pushing no time-out; scenarios freeze it.
  Stall,
};

// User names of the sign-in server.
constexpr const wchar_t* kStaticChallengeUser = L"static";
constexpr const wchar_t* kDynamicChallengeUser = L"dynamic";
constexpr const wchar_t* kBrowserUser = L"browser";
// What the sign-in server's dynamic challenge asks.
constexpr const wchar_t* kDynamicChallengeText = L"Enter the code from your phone";

// Which client key a configuration carries.
enum class ClientKey {
  Plain,          // no pass phrase
  Encrypted,      // asks for the pass phrase
  Utf8Encrypted,  // the same key under the UTF-8 pass phrase
  Rekeyed,        // the same key under another pass phrase
};

// Who starts a run's daemon: the program itself, or the daemon's interactive service.
enum class StartMode { Direct, Service };
std::string StartModeName(StartMode mode);
// For scenarios that run once per start mode.
class StartModeParam : public ::testing::WithParamInterface<StartMode> {};
inline const auto kBothStartModes = ::testing::Values(StartMode::Direct, StartMode::Service);
inline std::string StartModeTestName(const ::testing::TestParamInfo<StartMode>& info) {
  return StartModeName(info.param);
}

class RealDaemonTest : public E2eTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A client configuration for `server`; `extra` lines go before the inline blocks.
  std::string ClientConfig(Server server, ClientKey key = ClientKey::Plain, const std::string& extra = "") const;
  // The same, with the client certificate `certificateFile` and key `keyFile` of the tier's folder inline.
  std::string ClientConfigWith(Server server, const std::string& certificateFile, const std::string& keyFile,
                               const std::string& extra = "") const;

  // A file of the tier's folder (certificates, keys, the soon-ending certificate's date).
  std::string TierFile(const std::string& name) const;

  // Asks the Linux side to "stop", "start", "freeze" or "thaw" a server and waits until it has; false when it
  // failed.
  bool RequestServer(const std::string& action, Server server) const;

  PromptDialog WaitForDialog(const char* caption, HWND other = nullptr) const;
  // Types `text` into the pass phrase dialog and presses OK.
  void AnswerPassphrase(const std::wstring& text);
  void AnswerUserAuth(const std::wstring& user, const std::wstring& password);
  // The same with the answer of a static challenge in its own field.
  void AnswerUserAuthAndChallenge(const std::wstring& user, const std::wstring& password, const std::wstring& answer);
  // Waits for the "CorVix - Sign-in" dialog, expects `question` in it, types `answer` and presses OK.
  void AnswerSignIn(const std::wstring& question, const std::wstring& answer);

  // Makes this installation the daemon's (bin\openvpnserv.exe beside bin\openvpn.exe, configurations in config\)
  // and starts the interactive service for it. Every other scenario runs with the service stopped.
  void StartService();
  // The program's daemon_start setting for `mode` (added to the settings key as it is), and for Service the
  // interactive service started for this installation.
  void StartThrough(StartMode mode);
  // The program file that must be the parent of a daemon started in `mode`.
  static std::string DaemonParentName(StartMode mode);
  // Sets one value of the program's settings key, keeping the others.
  void SetSetting(const std::string& name, const std::string& value) const;
  // Stops the service, which ends the daemons it started.
  void StopService();
  // The program file name of the parent of daemon `processId` ("openvpnserv.exe", "corvixgui.exe").
  static std::string ParentNameOf(DWORD processId);

  // Waits until the status window of `name` reads Connected.
  StatusWindow WaitForConnected(const std::string& name);
  // Disconnect command; waits until the window has gone and no daemon runs.
  void Disconnect(const StatusWindow& status);

  // Waits until no daemon of this installation runs.
  bool WaitForNoDaemon(Milliseconds deadline = kDeadline) const;
  // The one daemon of this installation, held open: a later look tells whether that same run still goes.
  corvix::win::UniqueHandle HoldTheDaemon() const;
  static bool StillRuns(const corvix::win::UniqueHandle& daemon);

  // The pages the tier's browser was asked to open so far, in order.
  std::vector<std::string> BrowserRecord() const;
  // While held, the tier's browser records the page but signs in only once released.
  void HoldSignIn(bool hold) const;
  // The address of the sign-in server's page, up to its session.
  static std::string SignInPagePrefix();

  // The test secrets the servers and keys were made with.
  static std::wstring Passphrase();
  static std::wstring UserName();
  static std::wstring Password();
  static std::wstring NewPassphrase();
  static std::wstring Code();
  // UTF-8 on the servers' side, with "ü", "é" and "€".
  std::wstring Utf8UserName() const;
  std::wstring Utf8Password() const;
  std::wstring Utf8Passphrase() const;
};

// How long a real TLS handshake may take under Wine on a busy machine.
constexpr Milliseconds kHandshakeDeadline = 60s;

}  // namespace e2e
