// Proxies: the settings dialog and what it stores, the daemon's proxy options from each source, the
// credentials prompt with its file, and proxies that are refused.
#include <filesystem>

#include "e2e_fixture.h"
#include "proxy_resource_ids.h"
#include "proxy_support.h"

namespace e2e {
namespace {

constexpr const char* kSettingsCaption = "CorVix - Proxy Settings";
constexpr const char* kAuthCaption = "CorVix - Proxy Authentication";

// Starts, holds until the scenario creates "go.txt" beside the configuration, then reports the tunnel up.
constexpr const char* kHeldConfig =
    "client\n"
    "#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting\n"
    "#fake waitfor go.txt\n"
    "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
    "#fake wait\n";

constexpr const char* kQuickConfig =
    "client\n"
    "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
    "#fake wait\n";

const std::map<std::string, std::string> kManualHttpWithPrompt = {
    {"proxy_source", "2"},       {"proxy_type", "0"},
    {"proxy_http_auth", "1"},    {"proxy_http_address", "10.0.0.5"},
    {"proxy_http_port", "3128"}, {"proxy_socks_address", ""},
    {"proxy_socks_port", ""}};

class ProxyTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    Clean();
  }
  void TearDown() override {
    E2eTest::TearDown();
    Clean();
  }
  static void Clean() {
    DeleteProxyKey();
    ClearSystemProxy();
    DeleteFileA("C:\\openvpn_authfile.txt");
  }

  Dialog OpenSettingsDialog() {
    EXPECT_TRUE(Command(221));
    const Dialog dialog = Dialog::WaitFor(program_->Id(), kSettingsCaption);
    EXPECT_TRUE(dialog.Exists()) << "no proxy settings dialog; " << ErrorSummary();
    return dialog;
  }

  // Presses OK and expects the validation message `text`; the dialog stays open.
  void ExpectRefusal(const Dialog& dialog, const std::string& text) {
    dialog.Click(IDOK);
    AnswerBox(kProgramCaption, text);
    EXPECT_TRUE(dialog.Exists()) << "the dialog closed after: " << text;
  }

  Dialog WaitForPrompt() {
    const Dialog prompt = Dialog::WaitFor(program_->Id(), kAuthCaption);
    EXPECT_TRUE(prompt.Exists()) << "no proxy credentials prompt; " << ErrorSummary();
    return prompt;
  }

  void AnswerPrompt(const Dialog& prompt, const std::string& user, const std::string& password) {
    prompt.SetText(IDC_PROXY_AUTH_USER, user);
    prompt.SetText(IDC_PROXY_AUTH_PASSWORD, password);
    prompt.Click(IDOK);
    EXPECT_TRUE(prompt.WaitUntilClosed());
  }

  std::string DaemonCommandLine(std::size_t run = 0, const std::string& config = "a.ovpn") {
    EXPECT_TRUE(WaitForRecordLines(config, "cmdline", run + 1)) << ErrorSummary();
    const auto lines = install_.RecordValues(config, "cmdline");
    return lines.size() > run ? lines[run] : std::string();
  }

  // The credentials file a daemon was told to read: this run's own, in the temporary folder.
  std::string AuthFileOf(const std::string& commandLine) {
    const std::string file = LastArgument(commandLine);
    EXPECT_EQ(file.rfind(TempFolder() + "openvpn_authfile_", 0), 0u) << commandLine;
    return file;
  }

  // Connects configuration 0, "a", waits for the tunnel and disconnects again.
  void ConnectAndDisconnect() {
    const std::size_t runs = install_.RecordValues("a.ovpn", "exit").size();
    const StatusWindow status = Connect(0, "a");
    ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
    ASSERT_TRUE(Command(400));
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", runs + 1)) << ErrorSummary();
    EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  }
};

const std::string kBaseCommandLine =
    "openvpn --service quentagui_exit_event_0 0 --config \"a.ovpn\" --auth-retry interact --setenv IV_SSO "
    "openurl,crtext --management 127.0.0.1 PORT stdin --management-hold ";

TEST_F(ProxyTest, DialogStartsFromNothingValidatesAndStoresManualProxies) {
  install_.WriteConfig("a.ovpn", kQuickConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Dialog dialog = OpenSettingsDialog();
  ASSERT_TRUE(dialog.Exists());

  // No stored settings: the configuration file decides, and everything below the sources is off.
  EXPECT_TRUE(dialog.Checked(IDC_PROXY_USE_CONFIG));
  EXPECT_TRUE(dialog.Checked(IDC_PROXY_HTTP));
  EXPECT_FALSE(dialog.Checked(IDC_PROXY_SOCKS));
  for (const int id :
       {IDC_PROXY_HTTP, IDC_PROXY_SOCKS, IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_HTTP_PORT, IDC_PROXY_HTTP_ADDRESS_LABEL,
        IDC_PROXY_HTTP_PORT_LABEL, IDC_PROXY_HTTP_PROMPT, IDC_PROXY_SOCKS_ADDRESS, IDC_PROXY_SOCKS_PORT,
        IDC_PROXY_SOCKS_ADDRESS_LABEL, IDC_PROXY_SOCKS_PORT_LABEL}) {
    EXPECT_FALSE(dialog.Enabled(id)) << id;
  }
  // A second request while it is open opens no second dialog.
  ASSERT_TRUE(Command(221));
  ASSERT_TRUE(Command(222));  // the about box shows that the main window has handled the request before it
  const Dialog about = Dialog::WaitFor(program_->Id(), "About - CorVix GUI for Windows");
  ASSERT_TRUE(about.Exists());
  about.Click(IDOK);
  ASSERT_TRUE(about.WaitUntilClosed());
  EXPECT_EQ(Dialog::Count(program_->Id(), kSettingsCaption), 1);

  // The system's proxy offers only the prompt.
  dialog.Click(IDC_PROXY_USE_SYSTEM);
  ASSERT_TRUE(WaitUntil([&] { return dialog.Enabled(IDC_PROXY_HTTP_PROMPT); }));
  EXPECT_FALSE(dialog.Enabled(IDC_PROXY_HTTP_ADDRESS));
  EXPECT_FALSE(dialog.Enabled(IDC_PROXY_HTTP));

  dialog.Click(IDC_PROXY_USE_MANUAL);
  ASSERT_TRUE(WaitUntil([&] { return dialog.Enabled(IDC_PROXY_HTTP_ADDRESS); }));
  EXPECT_TRUE(dialog.Enabled(IDC_PROXY_HTTP));
  EXPECT_TRUE(dialog.Enabled(IDC_PROXY_SOCKS));
  EXPECT_FALSE(dialog.Enabled(IDC_PROXY_SOCKS_ADDRESS));

  ExpectRefusal(dialog, "You must specify a HTTP proxy address.");
  dialog.SetText(IDC_PROXY_HTTP_ADDRESS, "10.0.0.5 --up evil.bat");
  ExpectRefusal(dialog, "The HTTP proxy address must not contain blanks or quotes, and must not start with \"-\".");
  dialog.SetText(IDC_PROXY_HTTP_ADDRESS, "10.0.0.5");
  ExpectRefusal(dialog, "You must specify a HTTP proxy port.");
  for (const char* port : {"0", "65536", "abc"}) {
    dialog.SetText(IDC_PROXY_HTTP_PORT, port);
    ExpectRefusal(dialog, "You must specify a HTTP proxy port between 1-65535");
  }
  EXPECT_TRUE(ReadProxyValues().empty()) << "stored before the fields were valid";
  dialog.SetText(IDC_PROXY_HTTP_PORT, "3128");
  dialog.Click(IDC_PROXY_HTTP_PROMPT);
  ASSERT_TRUE(WaitUntil([&] { return dialog.Checked(IDC_PROXY_HTTP_PROMPT); }));
  dialog.Click(IDOK);
  ASSERT_TRUE(dialog.WaitUntilClosed()) << ErrorSummary();
  EXPECT_EQ(ReadProxyValues(), kManualHttpWithPrompt);

  // Opened again it shows what was stored; SOCKS is checked on its own.
  dialog = OpenSettingsDialog();
  ASSERT_TRUE(dialog.Exists());
  EXPECT_TRUE(dialog.Checked(IDC_PROXY_USE_MANUAL));
  EXPECT_TRUE(dialog.Checked(IDC_PROXY_HTTP_PROMPT));
  EXPECT_EQ(dialog.Text(IDC_PROXY_HTTP_ADDRESS), "10.0.0.5");
  EXPECT_EQ(dialog.Text(IDC_PROXY_HTTP_PORT), "3128");
  dialog.Click(IDC_PROXY_SOCKS);
  ASSERT_TRUE(WaitUntil([&] { return dialog.Enabled(IDC_PROXY_SOCKS_ADDRESS); }));
  EXPECT_FALSE(dialog.Enabled(IDC_PROXY_HTTP_ADDRESS));
  EXPECT_FALSE(dialog.Enabled(IDC_PROXY_HTTP_PROMPT));
  dialog.SetText(IDC_PROXY_HTTP_ADDRESS, "");  // only the selected type is checked
  ExpectRefusal(dialog, "You must specify a SOCKS proxy address.");
  dialog.SetText(IDC_PROXY_SOCKS_ADDRESS, "-x");
  ExpectRefusal(dialog, "The SOCKS proxy address must not contain blanks or quotes, and must not start with \"-\".");
  dialog.SetText(IDC_PROXY_SOCKS_ADDRESS, "192.168.1.1");
  ExpectRefusal(dialog, "You must specify a SOCKS proxy port.");
  dialog.SetText(IDC_PROXY_SOCKS_PORT, "x");
  ExpectRefusal(dialog, "You must specify a SOCKS proxy port between 1-65535");
  dialog.SetText(IDC_PROXY_SOCKS_PORT, "1080");
  dialog.Click(IDOK);
  ASSERT_TRUE(dialog.WaitUntilClosed()) << ErrorSummary();
  std::map<std::string, std::string> expected = kManualHttpWithPrompt;
  expected["proxy_type"] = "1";
  expected["proxy_http_address"] = "";
  expected["proxy_socks_address"] = "192.168.1.1";
  expected["proxy_socks_port"] = "1080";
  EXPECT_EQ(ReadProxyValues(), expected);

  // The saved settings apply at once: SOCKS never prompts.
  ConnectAndDisconnect();
  EXPECT_EQ(DaemonCommandLine(), kBaseCommandLine + "--socks-proxy 192.168.1.1 1080");
  EXPECT_EQ(install_.RecordValues("a.ovpn", "proxy"), std::vector<std::string>{"--socks-proxy 192.168.1.1 1080"});

  // Cancel stores nothing.
  dialog = OpenSettingsDialog();
  dialog.Click(IDC_PROXY_USE_CONFIG);
  dialog.Click(IDCANCEL);
  ASSERT_TRUE(dialog.WaitUntilClosed());
  EXPECT_EQ(ReadProxyValues(), expected);
}

TEST_F(ProxyTest, PromptWritesAnOwnerOnlyFileThatIsGoneOnceTheTunnelIsUp) {
  WriteProxyValues(kManualHttpWithPrompt);
  install_.WriteConfig("a.ovpn", kHeldConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const Dialog prompt = WaitForPrompt();
  ASSERT_TRUE(prompt.Exists());
  EXPECT_EQ(prompt.Text(IDC_PROXY_AUTH_USER), "");
  EXPECT_EQ(GetWindowLongA(GetDlgItem(prompt.Handle(), IDC_PROXY_AUTH_PASSWORD), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
  // Escape does nothing: the prompt has no Cancel.
  PostMessageA(prompt.Handle(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(Command(222));  // the prompt's loop hands this on once it has handled the Escape
  const Dialog about = Dialog::WaitFor(program_->Id(), "About - CorVix GUI for Windows");
  ASSERT_TRUE(about.Exists());
  about.Click(IDOK);
  ASSERT_TRUE(about.WaitUntilClosed());
  EXPECT_TRUE(prompt.Exists());
  AnswerPrompt(prompt, "alice", "s3cret pass");

  const std::string authFile = AuthFileOf(DaemonCommandLine());
  EXPECT_EQ(DaemonCommandLine(), kBaseCommandLine + "--http-proxy 10.0.0.5 3128 " + authFile);
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "proxyauth", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "proxyauth"), std::vector<std::string>{"alice\\r\\ns3cret pass\\r\\n"});

  // While the daemon works towards the tunnel the file is there, for this user alone.
  EXPECT_EQ(ReadWholeFile(authFile).value_or("<missing>"), "alice\r\ns3cret pass\r\n");
  EXPECT_EQ(OwnerOnlyProblems(authFile), "");

  WriteWholeFile(install_.ConfigFolder() + "\\go.txt", "");
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesA(authFile.c_str()) == INVALID_FILE_ATTRIBUTES; }))
      << "the credentials outlive the tunnel's start";
  EXPECT_EQ(install_.LogBytes("a").find("s3cret"), std::string::npos);
}

TEST_F(ProxyTest, SaveWhilePromptIsOpenChangesTheNextConnectionNotThisOne) {
  WriteProxyValues(kManualHttpWithPrompt);
  install_.WriteConfig("a.ovpn", kQuickConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const Dialog prompt = WaitForPrompt();
  ASSERT_TRUE(prompt.Exists());

  // The connection's options are being composed; the user switches to a SOCKS proxy meanwhile.
  const Dialog dialog = OpenSettingsDialog();
  ASSERT_TRUE(dialog.Exists());
  dialog.Click(IDC_PROXY_SOCKS);
  ASSERT_TRUE(WaitUntil([&] { return dialog.Enabled(IDC_PROXY_SOCKS_ADDRESS); }));
  dialog.SetText(IDC_PROXY_SOCKS_ADDRESS, "192.168.1.1");
  dialog.SetText(IDC_PROXY_SOCKS_PORT, "1080");
  dialog.Click(IDOK);
  ASSERT_TRUE(dialog.WaitUntilClosed()) << ErrorSummary();

  // Closing the prompt is a Cancel: nothing is written and no daemon starts.
  prompt.Close();
  ASSERT_TRUE(prompt.WaitUntilClosed());
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0);
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "cmdline").empty());
  EXPECT_EQ(FindProcessWindow(program_->Id(), "#32770", "CorVix Connection (a)"), nullptr);

  ConnectAndDisconnect();
  EXPECT_EQ(DaemonCommandLine(0), kBaseCommandLine + "--socks-proxy 192.168.1.1 1080");
  EXPECT_EQ(Dialog::Count(program_->Id(), kAuthCaption), 0);
}

TEST_F(ProxyTest, SystemProxyIsPassedAsHttpProxyAndAHostileOneIsRefused) {
  SetSystemProxy("ftp=10.1.1.2:21 http=10.1.1.1:8080");
  WriteProxyValues({{"proxy_source", "1"}, {"proxy_type", "1"}, {"proxy_http_auth", "0"}});
  install_.WriteConfig("a.ovpn", kQuickConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndDisconnect();
  EXPECT_EQ(DaemonCommandLine(), kBaseCommandLine + "--http-proxy 10.1.1.1 8080");

  // The system's settings are read at each start: a list that would smuggle in options is not passed.
  SetSystemProxy("10.1.1.1:8080 --up evil.bat");
  ASSERT_TRUE(Command(300));
  AnswerBox(kProgramCaption,
            "The proxy \"10.1.1.1\" with port \"8080 --up evil.bat\" is not used: an address must not contain blanks "
            "or quotes nor start with \"-\", and a port must be a number. Connecting without a proxy.");
  EXPECT_EQ(DaemonCommandLine(1), kBaseCommandLine);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "proxy").size(), 1u);
}

TEST_F(ProxyTest, HostileStoredAddressIsNeverPassed) {
  WriteProxyValues({{"proxy_source", "2"},
                    {"proxy_type", "0"},
                    {"proxy_http_auth", "1"},
                    {"proxy_http_address", "10.0.0.5 --up evil.bat"},
                    {"proxy_http_port", "3128"}});
  install_.WriteConfig("a.ovpn", kQuickConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  AnswerBox(kProgramCaption,
            "The proxy \"10.0.0.5 --up evil.bat\" with port \"3128\" is not used: an address must not contain "
            "blanks or quotes nor start with \"-\", and a port must be a number. Connecting without a proxy.");
  EXPECT_EQ(DaemonCommandLine(), kBaseCommandLine);
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "proxy").empty());
  // No credentials are asked for a proxy that is not used.
  EXPECT_EQ(Dialog::Count(program_->Id(), kAuthCaption), 0);
}

TEST_F(ProxyTest, UnusableTemporaryFolderRefusesTheConnection) {
  WriteProxyValues(kManualHttpWithPrompt);
  install_.WriteConfig("a.ovpn", kQuickConfig);
  // Longer than the room the program gives the temporary folder.
  char previous[MAX_PATH] = {};
  const DWORD hadTmp = GetEnvironmentVariableA("TMP", previous, MAX_PATH);
  SetEnvironmentVariableA("TMP", ("C:\\" + std::string(250, 't')).c_str());
  const bool launched = Launch();
  SetEnvironmentVariableA("TMP", hadTmp ? previous : nullptr);
  ASSERT_TRUE(launched);
  ASSERT_NE(program_->WaitForMainWindow(), nullptr) << ErrorSummary();
  ASSERT_TRUE(Command(300));
  // Refused before the user types credentials that would have nowhere safe to go.
  AnswerBox(kProgramCaption,
            "There is no usable temporary folder for the proxy credentials file. The connection is not started.");
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_EQ(Dialog::Count(program_->Id(), kAuthCaption), 0);
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 0);
  EXPECT_TRUE(install_.RecordValues("a.ovpn", "cmdline").empty());
  EXPECT_EQ(GetFileAttributesA("C:\\openvpn_authfile.txt"), INVALID_FILE_ATTRIBUTES);
}

// A proxy host of ordinary length and a user's usual temporary folder make options well past 99
// characters: the daemon is told the whole credentials path and reads it, at every run.
TEST_F(ProxyTest, LongHostAndUsualTemporaryFolderReachTheDaemonWhole) {
  const std::string host = "proxy-gateway.branch-office.example.com";
  const std::string temp = "C:\\Users\\alexandra.whitfield\\AppData\\Local\\Temp";
  std::error_code error;
  std::filesystem::create_directories(temp, error);
  ASSERT_TRUE(std::filesystem::is_directory(temp)) << error.message();
  std::map<std::string, std::string> values = kManualHttpWithPrompt;
  values["proxy_http_address"] = host;
  WriteProxyValues(values);
  install_.WriteConfig("a.ovpn", kQuickConfig);
  char previous[MAX_PATH] = {};
  const DWORD hadTmp = GetEnvironmentVariableA("TMP", previous, MAX_PATH);
  SetEnvironmentVariableA("TMP", temp.c_str());
  const bool launched = Launch();
  SetEnvironmentVariableA("TMP", hadTmp ? previous : nullptr);
  ASSERT_TRUE(launched);
  ASSERT_NE(program_->WaitForMainWindow(), nullptr) << ErrorSummary();

  for (std::size_t run = 0; run < 2; ++run) {
    ASSERT_TRUE(Command(300));
    AnswerPrompt(WaitForPrompt(), "alice", "pw" + std::to_string(run));
    const std::string file = LastArgument(DaemonCommandLine(run));
    EXPECT_EQ(file.rfind(temp + "\\openvpn_authfile_", 0), 0u) << DaemonCommandLine(run);
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "proxyauth", run + 1)) << ErrorSummary();
    EXPECT_EQ(install_.RecordValues("a.ovpn", "proxy")[run], "--http-proxy " + host + " 3128 " + file);
    EXPECT_EQ(install_.RecordValues("a.ovpn", "proxyauth")[run], "alice\\r\\npw" + std::to_string(run) + "\\r\\n");
    const StatusWindow status = WaitForStatusWindow("a");
    ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << status.StateLine() << "; " << ErrorSummary();
    ASSERT_TRUE(Command(400));
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", run + 1)) << ErrorSummary();
    ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  }
  std::filesystem::remove_all("C:\\Users\\alexandra.whitfield", error);
}

// The held configuration, waiting for `goFile` instead of go.txt.
std::string HeldUntil(const std::string& goFile) {
  std::string config = kHeldConfig;
  const std::size_t at = config.find("go.txt");
  return config.replace(at, std::string("go.txt").size(), goFile);
}

// Two connections asking for credentials at once: each daemon is told its own file, and the first tunnel
// coming up removes only its own, while the second daemon may still have to read its file.
TEST_F(ProxyTest, EachRunHasItsOwnCredentialsFileAndRemovesOnlyThat) {
  WriteProxyValues(kManualHttpWithPrompt);
  install_.WriteConfig("a.ovpn", HeldUntil("go-a.txt"));
  install_.WriteConfig("b.ovpn", HeldUntil("go-b.txt"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  AnswerPrompt(WaitForPrompt(), "alice", "pa");
  const std::string fileA = AuthFileOf(DaemonCommandLine(0, "a.ovpn"));
  ASSERT_TRUE(Command(301));
  AnswerPrompt(WaitForPrompt(), "bob", "pb");
  const std::string fileB = AuthFileOf(DaemonCommandLine(0, "b.ovpn"));
  EXPECT_NE(fileA, fileB);
  ASSERT_TRUE(WaitForRecordLines("b.ovpn", "proxyauth", 1));
  EXPECT_EQ(install_.RecordValues("a.ovpn", "proxyauth"), std::vector<std::string>{"alice\\r\\npa\\r\\n"});
  EXPECT_EQ(install_.RecordValues("b.ovpn", "proxyauth"), std::vector<std::string>{"bob\\r\\npb\\r\\n"});

  WriteWholeFile(install_.ConfigFolder() + "\\go-a.txt", "");
  const StatusWindow statusA = WaitForStatusWindow("a");
  ASSERT_TRUE(statusA.WaitForStateLine("Current State: Connected")) << statusA.StateLine() << "; " << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesA(fileA.c_str()) == INVALID_FILE_ATTRIBUTES; }));
  EXPECT_EQ(ReadWholeFile(fileB).value_or("<missing>"), "bob\r\npb\r\n") << "a's tunnel removed b's credentials";

  // a's end removes nothing of b's either.
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
  ASSERT_TRUE(WaitUntil([&] { return !statusA.Exists(); })) << ErrorSummary();
  EXPECT_EQ(ReadWholeFile(fileB).value_or("<missing>"), "bob\r\npb\r\n") << "a's end removed b's credentials";

  WriteWholeFile(install_.ConfigFolder() + "\\go-b.txt", "");
  const StatusWindow statusB = WaitForStatusWindow("b");
  ASSERT_TRUE(statusB.WaitForStateLine("Current State: Connected")) << statusB.StateLine() << "; " << ErrorSummary();
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesA(fileB.c_str()) == INVALID_FILE_ATTRIBUTES; }));
}

TEST_F(ProxyTest, StoredSourceThreeGivesNoOptionsAndIsStoredAsConfigFile) {
  WriteProxyValues({{"proxy_source", "3"},
                    {"proxy_type", "0"},
                    {"proxy_http_auth", "1"},
                    {"proxy_http_address", "10.0.0.5"},
                    {"proxy_http_port", "3128"}});
  install_.WriteConfig("a.ovpn", kQuickConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndDisconnect();
  EXPECT_EQ(DaemonCommandLine(), kBaseCommandLine);

  // No source button is selected and nothing is disabled.
  const Dialog dialog = OpenSettingsDialog();
  ASSERT_TRUE(dialog.Exists());
  for (const int id : {IDC_PROXY_USE_CONFIG, IDC_PROXY_USE_SYSTEM, IDC_PROXY_USE_MANUAL}) {
    EXPECT_FALSE(dialog.Checked(id)) << id;
  }
  for (const int id : {IDC_PROXY_HTTP, IDC_PROXY_SOCKS, IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_HTTP_PROMPT,
                       IDC_PROXY_SOCKS_ADDRESS, IDC_PROXY_SOCKS_PORT}) {
    EXPECT_TRUE(dialog.Enabled(id)) << id;
  }
  dialog.Click(IDOK);
  ASSERT_TRUE(dialog.WaitUntilClosed()) << ErrorSummary();
  EXPECT_EQ(ReadProxyValues()["proxy_source"], "0");
  // The running program keeps "none chosen" until its next start.
  ConnectAndDisconnect();
  EXPECT_EQ(DaemonCommandLine(1), kBaseCommandLine);
}

// A start waits in the prompt while the main window goes on handling requests: a second Connect of the
// same record is ignored, so one daemon runs.
TEST_F(ProxyTest, SecondConnectWhilePromptIsOpenStartsNoSecondDaemon) {
  WriteProxyValues(kManualHttpWithPrompt);
  install_.WriteConfig("a.ovpn", kQuickConfig);
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const Dialog prompt = WaitForPrompt();
  ASSERT_TRUE(prompt.Exists());
  ASSERT_TRUE(Command(300));
  ASSERT_TRUE(Command(222));  // once the about box shows, the second connect has been handled
  const Dialog about = Dialog::WaitFor(program_->Id(), "About - CorVix GUI for Windows");
  ASSERT_TRUE(about.Exists());
  about.Click(IDOK);
  ASSERT_TRUE(about.WaitUntilClosed());
  EXPECT_EQ(Dialog::Count(program_->Id(), kAuthCaption), 1);
  for (Dialog open = prompt; open.Exists(); open = Dialog::WaitFor(program_->Id(), kAuthCaption, 2s)) {
    AnswerPrompt(open, "u", "p");
  }
  const StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected")) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 1u);
}

}  // namespace
}  // namespace e2e
