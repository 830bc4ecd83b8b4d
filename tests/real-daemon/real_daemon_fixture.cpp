#include "real_daemon_fixture.h"

#include <cstdlib>

namespace e2e {

namespace {

std::string Environment(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

const char* ServerName(Server server) {
  switch (server) {
    case Server::Certificate:
      return "certificate";
    case Server::Password:
      return "password";
    case Server::Restartable:
      return "restartable";
  }
  return "";
}

std::string Port(Server server) {
  switch (server) {
    case Server::Certificate:
      return Environment("REAL_CERTIFICATE_PORT");
    case Server::Password:
      return Environment("REAL_PASSWORD_PORT");
    case Server::Restartable:
      return Environment("REAL_RESTARTABLE_PORT");
  }
  return "";
}

// What every client configuration starts with. There is no adapter ("dev null"): the pushed address is dropped, or the
// daemon would set the adapter's MTU through a call Wine does not have.
std::string ClientHead(Server server) {
  return "client\ndev null\nproto udp\nremote 127.0.0.1 " + Port(server) +
         "\nnobind\nconnect-retry 1\nhand-window 20\nverb 3\npull-filter ignore ifconfig\npull-filter ignore route\n";
}

std::string Inline(const char* tag, const std::string& pem) {
  return std::string("<") + tag + ">\n" + pem + (pem.empty() || pem.back() == '\n' ? "" : "\n") + "</" + tag + ">\n";
}

}  // namespace

void RealDaemonTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(E2eTest::SetUp());
  // The fixture installed the stand-in with its recording route.exe; the daemon itself is the real one.
  const std::string realDaemon = PathFromEnvironment("REAL_DAEMON_EXE");
  ASSERT_FALSE(realDaemon.empty());
  ASSERT_TRUE(CopyFileA(realDaemon.c_str(), install_.DaemonPath().c_str(), FALSE))
      << "cannot copy " << realDaemon << ": " << GetLastError();
}

std::string RealDaemonTest::TierFile(const std::string& name) const {
  const std::string path = PathFromEnvironment("REAL_TIER_DATA") + "\\" + name;
  const auto text = ReadWholeFile(path);
  EXPECT_TRUE(text.has_value()) << "cannot read " << path;
  return text.value_or("");
}

std::string RealDaemonTest::ClientConfig(Server server, ClientKey key, const std::string& extra) const {
  if (server == Server::Password)
    return ClientHead(server) + "auth-user-pass\n" + extra + Inline("ca", TierFile("ca.crt"));
  return ClientConfigWith(server, "client.crt", key == ClientKey::Encrypted ? "client-encrypted.key" : "client.key",
                          extra);
}

std::string RealDaemonTest::ClientConfigWith(Server server, const std::string& certificateFile,
                                             const std::string& keyFile, const std::string& extra) const {
  return ClientHead(server) + extra + Inline("ca", TierFile("ca.crt")) + Inline("cert", TierFile(certificateFile)) +
         Inline("key", TierFile(keyFile));
}

bool RealDaemonTest::RequestServer(const std::string& action, Server server) const {
  // One request at a time: written under another name, then renamed, so the watcher never reads half of it.
  const std::string control = PathFromEnvironment("REAL_TIER_CONTROL");
  const std::string request = control + "\\request";
  const std::string done = control + "\\done";
  DeleteFileA(done.c_str());
  WriteWholeFile(request + ".new", action + " " + ServerName(server) + "\n");
  if (!MoveFileExA((request + ".new").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ADD_FAILURE() << "cannot place " << request << ": " << GetLastError();
    return false;
  }
  std::string answer;
  const bool answered = WaitUntil(
      [&] {
        answer = ReadWholeFile(done).value_or("");
        return !answer.empty() && answer.back() == '\n';
      },
      kHandshakeDeadline);
  DeleteFileA(done.c_str());
  EXPECT_TRUE(answered) << "no answer to \"" << action << " " << ServerName(server) << "\"";
  EXPECT_EQ(answer, "ok\n") << action << " " << ServerName(server);
  return answered && answer == "ok\n";
}

PromptDialog RealDaemonTest::WaitForDialog(const char* caption, HWND other) const {
  // A message box instead (the connection failed) ends the wait early.
  PromptDialog dialog;
  WaitUntil(
      [&] {
        dialog = PromptDialog::WaitFor(program_->Id(), caption, Milliseconds(0), other);
        return dialog.Exists() || !boxes_.OpenBoxes().empty();
      },
      kHandshakeDeadline);
  EXPECT_TRUE(dialog.Exists()) << "no dialog \"" << caption << "\"; " << ErrorSummary();
  return dialog;
}

void RealDaemonTest::AnswerPassphrase(const std::wstring& text) {
  const PromptDialog dialog = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(dialog.Exists());
  ASSERT_TRUE(dialog.SetText(kPassphraseEdit, text));
  ASSERT_TRUE(dialog.Click(IDOK));
  EXPECT_TRUE(dialog.WaitUntilGone());
}

void RealDaemonTest::AnswerUserAuth(const std::wstring& user, const std::wstring& password) {
  const PromptDialog dialog = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(dialog.Exists());
  ASSERT_TRUE(dialog.SetText(kUsernameEdit, user));
  ASSERT_TRUE(dialog.SetText(kPasswordEdit, password));
  ASSERT_TRUE(dialog.Click(IDOK));
  EXPECT_TRUE(dialog.WaitUntilGone());
}

bool RealDaemonTest::WaitForNoDaemon(Milliseconds deadline) const {
  return WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }, deadline);
}

std::wstring RealDaemonTest::Passphrase() { return Wide(Environment("REAL_TIER_PASSPHRASE")); }
std::wstring RealDaemonTest::UserName() { return Wide(Environment("REAL_TIER_USER")); }
std::wstring RealDaemonTest::Password() { return Wide(Environment("REAL_TIER_PASSWORD")); }

}  // namespace e2e
