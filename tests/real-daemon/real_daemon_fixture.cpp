#include "real_daemon_fixture.h"

#include <cstdlib>

#include "interactive_service.h"

namespace e2e {

namespace {

// An unset variable reads as an empty string, since a std::string must not be built from a null
// pointer.
std::string Environment(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

// Widens byte by byte, which is right only for ASCII; text that may hold other characters has to
// go through FromUtf8.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The first call measures and the second converts: the two bytes C3 A9 give size 1 and one
// character. Empty input returns early because the API rejects a length of 0, and malformed UTF-8
// gives size 0 and so an empty string.
std::wstring FromUtf8(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

std::string ControlFile(const char* name) { return PathFromEnvironment("REAL_TIER_CONTROL") + "\\" + name; }

// These words are the second half of a request to the server's watcher, as in "stop restartable",
// so they must match what it understands.
const char* ServerName(Server server) {
  switch (server) {
    case Server::Certificate:
      return "certificate";
    case Server::Password:
      return "password";
    case Server::Restartable:
      return "restartable";
    case Server::Signin:
      return "signin";
    case Server::Stall:
      return "stall";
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
    case Server::Signin:
      return Environment("REAL_SIGNIN_PORT");
    case Server::Stall:
      return Environment("REAL_STALL_PORT");
  }
  return "";
}

// What every client configuration starts with. There is no adapter ("dev null"): the pushed address is dropped, or the
// daemon would set the adapter's MTU through a call Wine does not have.
std::string ClientHead(Server server) {
  // With nobind each daemon takes a free local port, so two can run at once. connect-retry 1 keeps
  // the pause before a new attempt short when a server comes back. At verb 3 the daemon logs its
  // management port, which the tests read from there. The pull filters match by prefix, so "route"
  // also drops route-gateway.
  return "client\ndev null\nproto udp\nremote 127.0.0.1 " + Port(server) +
         "\nnobind\nconnect-retry 1\nhand-window 20\nverb 3\npull-filter ignore ifconfig\npull-filter ignore route\n";
}

const char* KeyFile(ClientKey key) {
  switch (key) {
    case ClientKey::Plain:
      return "client.key";
    case ClientKey::Encrypted:
      return "client-encrypted.key";
    case ClientKey::Utf8Encrypted:
      return "client-utf8.key";
    case ClientKey::Rekeyed:
      return "client-rekeyed.key";
  }
  return "";
}

// The closing tag must stand on a line of its own, so a line feed is added when the text lacks
// one: tag "ca" with "X" gives "<ca>", "X" and "</ca>" on three lines.
std::string Inline(const char* tag, const std::string& pem) {
  return std::string("<") + tag + ">\n" + pem + (pem.empty() || pem.back() == '\n' ? "" : "\n") + "</" + tag + ">\n";
}

}  // namespace

void RealDaemonTest::SetUp() {
  // A fatal failure leaves only the function it occurs in; without the wrapper this set-up would
  // carry on over a broken base.
  ASSERT_NO_FATAL_FAILURE(E2eTest::SetUp());
  // The fixture installed the stand-in with its recording route.exe; the daemon itself is the real one.
  const std::string realDaemon = PathFromEnvironment("REAL_DAEMON_EXE");
  ASSERT_FALSE(realDaemon.empty());
  ASSERT_TRUE(CopyFileA(realDaemon.c_str(), install_.DaemonPath().c_str(), FALSE))
      << "cannot copy " << realDaemon << ": " << GetLastError();
  // With the service's pipe answering, the program would start its daemons through it.
  ASSERT_TRUE(StopInteractiveService()) << "the interactive service left running by an earlier scenario does not stop";
  // The tier's browser records into the control folder, which all scenarios share.
  DeleteFileA(ControlFile("browser.record").c_str());
  // A hold file left by a scenario that broke off would keep this one's browser waiting.
  HoldSignIn(false);
}

// The service is not stopped here; the next SetUp does that before its program starts.
void RealDaemonTest::TearDown() {
  // A browser still waiting to sign in goes on and ends.
  HoldSignIn(false);
  E2eTest::TearDown();
}

// The copy has to come first, since the service's program path is set to this very file. Call
// StopService before calling this a second time in one scenario: the file of a running program
// cannot be overwritten.
void RealDaemonTest::StartService() {
  const std::string service = PathFromEnvironment("REAL_SERVICE_EXE");
  ASSERT_FALSE(service.empty());
  const std::string beside = install_.Folder() + "\\bin\\openvpnserv.exe";
  ASSERT_TRUE(CopyFileA(service.c_str(), beside.c_str(), FALSE)) << "cannot copy " << service << ": " << GetLastError();
  std::string error;
  ASSERT_TRUE(StartInteractiveService(install_.Folder(), error)) << error;
}

void RealDaemonTest::StopService() { ASSERT_TRUE(StopInteractiveService()) << "the interactive service does not stop"; }

std::string StartModeName(StartMode mode) { return mode == StartMode::Service ? "ThroughService" : "Direct"; }

// Call this before the program is launched. Direct mode relies on SetUp having stopped the
// service.
void RealDaemonTest::StartThrough(StartMode mode) {
  SetSetting("daemon_start", mode == StartMode::Service ? "service" : "direct");
  if (mode == StartMode::Service) ASSERT_NO_FATAL_FAILURE(StartService());
}

std::string RealDaemonTest::DaemonParentName(StartMode mode) {
  return mode == StartMode::Service ? "openvpnserv.exe" : "corvixgui.exe";
}

// Creates the key if it is absent. The size includes the terminating null.
void RealDaemonTest::SetSetting(const std::string& name, const std::string& value) const {
  EXPECT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software\\CorVIX-GUI", name.c_str(), REG_SZ, value.c_str(),
                            static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS)
      << name;
}

std::string RealDaemonTest::ParentNameOf(DWORD processId) { return ProcessName(ParentProcessId(processId)); }

// An unreadable file fails the test but still yields an empty string, so the caller goes on and
// builds a configuration with an empty block.
std::string RealDaemonTest::TierFile(const std::string& name) const {
  const std::string path = PathFromEnvironment("REAL_TIER_DATA") + "\\" + name;
  const auto text = ReadWholeFile(path);
  EXPECT_TRUE(text.has_value()) << "cannot read " << path;
  return text.value_or("");
}

std::string RealDaemonTest::ClientConfig(Server server, ClientKey key, const std::string& extra) const {
  // These two servers are signed in to by user name and password, so `key` is ignored for them and
  // no client certificate is written.
  if (server == Server::Password || server == Server::Signin)
    return ClientHead(server) + "auth-user-pass\n" + extra + Inline("ca", TierFile("ca.crt"));
  return ClientConfigWith(server, "client.crt", KeyFile(key), extra);
}

// `extra` follows the common head, so an option in it can replace one from there: "verb 1\n" takes
// the place of verb 3.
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
  // An answer left from an earlier request would otherwise be taken for this one's.
  DeleteFileA(done.c_str());
  WriteWholeFile(request + ".new", action + " " + ServerName(server) + "\n");
  if (!MoveFileExA((request + ".new").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ADD_FAILURE() << "cannot place " << request << ": " << GetLastError();
    return false;
  }
  std::string answer;
  const bool answered = WaitUntil(
      [&] {
        // The line feed marks a complete answer: "ok" without it is still being written and is
        // polled again. A complete answer other than "ok\n" ends the wait too, but the method then
        // returns false.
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
        // The zero timeout makes this a single look, so each round of the outer wait checks for
        // message boxes as well.
        dialog = PromptDialog::WaitFor(program_->Id(), caption, Milliseconds(0), other);
        return dialog.Exists() || !boxes_.OpenBoxes().empty();
      },
      kHandshakeDeadline);
  EXPECT_TRUE(dialog.Exists()) << "no dialog \"" << caption << "\"; " << ErrorSummary();
  return dialog;
}

// Waiting until the dialog has gone matters when the same prompt comes twice: a second call right
// after this one, as for a wrong phrase and then the right one, would otherwise find the old
// dialog.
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

void RealDaemonTest::AnswerUserAuthAndChallenge(const std::wstring& user, const std::wstring& password,
                                                const std::wstring& answer) {
  const PromptDialog dialog = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(dialog.Exists());
  // The same caption serves with and without a challenge, so the field's presence is checked
  // before anything is typed.
  ASSERT_TRUE(dialog.Shows(kChallengeEdit));
  ASSERT_TRUE(dialog.SetText(kUsernameEdit, user));
  ASSERT_TRUE(dialog.SetText(kPasswordEdit, password));
  ASSERT_TRUE(dialog.SetText(kChallengeEdit, answer));
  ASSERT_TRUE(dialog.Click(IDOK));
  EXPECT_TRUE(dialog.WaitUntilGone());
}

void RealDaemonTest::AnswerSignIn(const std::wstring& question, const std::wstring& answer) {
  const PromptDialog dialog = WaitForDialog(kQuestionCaption);
  ASSERT_TRUE(dialog.Exists());
  // `question` need only be part of the text shown. A mismatch is reported, yet the answer is
  // still sent, so the daemon is not left waiting.
  EXPECT_NE(dialog.Text(kQuestionText).find(question), std::wstring::npos);
  ASSERT_TRUE(dialog.SetText(kQuestionEdit, answer));
  ASSERT_TRUE(dialog.Click(IDOK));
  EXPECT_TRUE(dialog.WaitUntilGone());
}

// The window is returned even if the connection never came up; the test is then already marked as
// failed.
StatusWindow RealDaemonTest::WaitForConnected(const std::string& name) {
  const StatusWindow status = WaitForStatusWindow(name);
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connected", kHandshakeDeadline))
      << status.StateLine() << "; " << ErrorSummary() << "\n"
      << status.LogText();
  return status;
}

// Only for a scenario with a single connection: command 400 takes down the first one, and the last
// wait needs the count of daemons in the folder to reach zero. `status` just tells which window
// must close.
void RealDaemonTest::Disconnect(const StatusWindow& status) {
  ASSERT_TRUE(Command(400));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  EXPECT_TRUE(WaitForNoDaemon());
}

bool RealDaemonTest::WaitForNoDaemon(Milliseconds deadline) const {
  return WaitUntil([&] { return CountDaemonsUnder(install_.Folder()) == 0; }, deadline);
}

// An open handle goes on referring to this one process even after it ends, whereas its id could be
// given to a new one. That lets StillRuns tell a surviving daemon from a restarted one.
corvix::win::UniqueHandle RealDaemonTest::HoldTheDaemon() const {
  const std::vector<DWORD> ids = DaemonIdsUnder(install_.Folder());
  EXPECT_EQ(ids.size(), 1u);
  // The expectation above does not return, and front() on an empty vector is undefined.
  if (ids.size() != 1) return {};
  corvix::win::UniqueHandle daemon(OpenProcess(SYNCHRONIZE, FALSE, ids.front()));
  EXPECT_TRUE(daemon.valid()) << "cannot open the daemon: " << GetLastError();
  return daemon;
}

bool RealDaemonTest::StillRuns(const corvix::win::UniqueHandle& daemon) {
  // A wait of 0 only polls: a timeout means that the process has not ended. An invalid handle
  // reads as not running.
  return daemon.valid() && WaitForSingleObject(daemon.get(), 0) == WAIT_TIMEOUT;
}

std::vector<std::string> RealDaemonTest::BrowserRecord() const {
  std::vector<std::string> pages;
  for (std::string line : SplitAtLineFeeds(ReadWholeFile(ControlFile("browser.record")).value_or(""))) {
    // Lines may end in CR LF; the split leaves the CR, which would make comparisons of pages fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pages.push_back(line);
  }
  return pages;
}

// The file's presence is the signal. Releasing twice does no harm, as a failed delete is ignored.
void RealDaemonTest::HoldSignIn(bool hold) const {
  const std::string path = ControlFile("hold-sign-in");
  if (hold) {
    WriteWholeFile(path, "held\n");
  } else {
    DeleteFileA(path.c_str());
  }
}

std::string RealDaemonTest::SignInPagePrefix() {
  return "http://127.0.0.1:" + Environment("REAL_SIGNIN_WEB_PORT") + "/approve?session=";
}

std::wstring RealDaemonTest::Passphrase() { return Wide(Environment("REAL_TIER_PASSPHRASE")); }
std::wstring RealDaemonTest::UserName() { return Wide(Environment("REAL_TIER_USER")); }
std::wstring RealDaemonTest::Password() { return Wide(Environment("REAL_TIER_PASSWORD")); }
std::wstring RealDaemonTest::NewPassphrase() { return Wide(Environment("REAL_TIER_NEW_PASSPHRASE")); }
std::wstring RealDaemonTest::Code() { return Wide(Environment("REAL_TIER_CODE")); }
// These three come from files because they hold more than ASCII. The whole file is the secret, so
// a line feed at its end would become part of it.
std::wstring RealDaemonTest::Utf8UserName() const { return FromUtf8(TierFile("utf8-user")); }
std::wstring RealDaemonTest::Utf8Password() const { return FromUtf8(TierFile("utf8-password")); }
std::wstring RealDaemonTest::Utf8Passphrase() const { return FromUtf8(TierFile("utf8-passphrase")); }

}  // namespace e2e
