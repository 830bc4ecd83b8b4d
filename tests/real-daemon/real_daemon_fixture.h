#pragma once
// The scenarios' start against the real daemon: the e2e installation with the real openvpn.exe as bin\openvpn.exe,
// client configurations that reach the tier's servers on 127.0.0.1, and requests to the Linux side that starts and
// stops those servers.
#include <string>

#include "e2e_fixture.h"
#include "prompt_dialog.h"

namespace e2e {

// The servers scripts/test-real-daemon.sh runs; each listens on 127.0.0.1.
enum class Server {
  Certificate,  // clients show a certificate
  Password,     // clients give a user name and a password
  Restartable,  // like Certificate; scenarios stop and start it
};

// Which client key a configuration carries.
enum class ClientKey {
  Plain,      // no pass phrase
  Encrypted,  // asks for the pass phrase
};

class RealDaemonTest : public E2eTest {
 protected:
  void SetUp() override;

  // A client configuration for `server`; `extra` lines go before the inline blocks.
  std::string ClientConfig(Server server, ClientKey key = ClientKey::Plain, const std::string& extra = "") const;
  // The same, with the client certificate `certificateFile` and key `keyFile` of the tier's folder inline.
  std::string ClientConfigWith(Server server, const std::string& certificateFile, const std::string& keyFile,
                               const std::string& extra = "") const;

  // A file of the tier's folder (certificates, keys, the soon-ending certificate's date).
  std::string TierFile(const std::string& name) const;

  // Asks the Linux side to "stop" or "start" a server and waits until it has; false when it failed.
  bool RequestServer(const std::string& action, Server server) const;

  PromptDialog WaitForDialog(const char* caption, HWND other = nullptr) const;
  // Types `text` into the pass phrase dialog and presses OK.
  void AnswerPassphrase(const std::wstring& text);
  void AnswerUserAuth(const std::wstring& user, const std::wstring& password);

  // Waits until no daemon of this installation runs.
  bool WaitForNoDaemon(Milliseconds deadline = kDeadline) const;

  // The test secrets the servers and keys were made with.
  static std::wstring Passphrase();
  static std::wstring UserName();
  static std::wstring Password();
};

// How long a real TLS handshake may take under Wine on a busy machine.
constexpr Milliseconds kHandshakeDeadline = 60s;

}  // namespace e2e
