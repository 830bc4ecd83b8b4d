// Saved passwords: a ticked "Save password" keeps the answer once the connection is up, the next prompt
// is answered without a dialog with the same bytes, a refused saved answer is deleted and asked for
// again, "Forget saved password" deletes it, and the machine's policy hides the box and deletes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "prompt_dialog.h"

namespace e2e {
namespace {

constexpr int kSaveBox = 190;
constexpr unsigned kForgetFirst = 800;

std::string SavedKeyOf(const std::string& configFile) { return std::string(kSavedPasswordsKey) + "\\" + configFile; }

struct SavedValue {
  DWORD type = REG_NONE;
  std::string bytes;
};

std::optional<SavedValue> ReadSaved(const std::string& configFile, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SavedKeyOf(configFile).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  SavedValue value;
  std::vector<char> data(16384);
  DWORD size = static_cast<DWORD>(data.size());
  const LONG result = RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::nullopt;
  value.bytes.assign(data.data(), size);
  return value;
}

bool AnythingSaved() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSavedPasswordsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0;
  DWORD values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return subKeys + values != 0;
}

void SetPolicy(const char* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\CorVIX-GUI", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "disable_save_passwords", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(std::strlen(text) + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A pass phrase, a user name and a password, then the tunnel once go.txt exists.
constexpr const char* kAllPrompts =
    "#fake print 2026-12-15 21:55:16 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]\n"
    "#fake ask 60000 Enter Private Key Password:\n"
    "#fake ask 60000 Enter Auth Username:\n"
    "#fake ask 5000 Enter Auth Password:\n"
    "#fake waitfor go.txt 60000\n"
    "#fake print 2026-12-15 21:55:18 Initialization Sequence Completed\n"
    "#fake print 2026-12-15 21:55:19 Tunnel up\n"
    "#fake wait\n";

class SavedPasswordTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    goFile_ = install_.ConfigFolder() + "\\go.txt";
  }

  PromptDialog WaitForDialog(const char* caption) {
    const PromptDialog dialog = PromptDialog::WaitFor(program_->Id(), caption);
    EXPECT_TRUE(dialog.Exists()) << "no dialog \"" << caption << "\"; " << ErrorSummary();
    return dialog;
  }

  bool AnyPromptOpen() const {
    return PromptDialog::AnyOpen(program_->Id(), kPassphraseCaption) ||
           PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption);
  }

  // The box of an open dialog: there and unticked; ticked now when `tick`.
  void ExpectBoxAndTick(const PromptDialog& dialog, bool visible, bool tick) const {
    HWND box = GetDlgItem(dialog.Handle(), kSaveBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(IsWindowVisible(box) != FALSE, visible);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    if (tick) SendMessageA(box, BM_CLICK, 0, 0);
  }

  // Answers the key's and the user's dialogs of configuration a, ticking both boxes when `tick`.
  void TypeAnswers(bool boxVisible, bool tick) {
    const PromptDialog key = WaitForDialog(kPassphraseCaption);
    ASSERT_TRUE(key.Exists());
    ExpectBoxAndTick(key, boxVisible, tick);
    ASSERT_TRUE(key.SetText(kPassphraseEdit, L"k\u00e9y pass"));
    ASSERT_TRUE(key.Click(IDOK));
    const PromptDialog auth = WaitForDialog(kUserAuthCaption);
    ASSERT_TRUE(auth.Exists());
    ExpectBoxAndTick(auth, boxVisible, tick);
    ASSERT_TRUE(auth.SetText(kUsernameEdit, L"alice"));
    ASSERT_TRUE(auth.SetText(kPasswordEdit, L"pa\u00dfwort"));
    ASSERT_TRUE(auth.Click(IDOK));
  }

  void Go() const { WriteWholeFile(goFile_, "go"); }

  // Connected, and the line after the tunnel's is shown: the monitor is done with the connect, saving
  // included.
  static bool WaitUntilSettled(const StatusWindow& status) {
    return status.WaitForStateLine("Current State: Connected") &&
           WaitUntil([&] { return status.LogText().find("Tunnel up") != std::string::npos; });
  }

  void DisconnectAndWait(const StatusWindow& status, std::size_t runs) {
    ASSERT_TRUE(Command(400));
    ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", runs)) << ErrorSummary();
    ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  }

  // Starts the program and connects a, with every answer typed and its box ticked, until the tunnel is up.
  void LaunchAndConnectSavingEverything(StatusWindow& status) {
    install_.WriteConfig("a.ovpn", kAllPrompts);
    Go();
    ASSERT_TRUE(LaunchAndWaitForMainWindow());
    status = Connect(0, "a");
    ASSERT_TRUE(status.Exists()) << ErrorSummary();
    ASSERT_NO_FATAL_FAILURE(TypeAnswers(true, true));
    ASSERT_TRUE(WaitUntilSettled(status)) << status.StateLine() << "; " << ErrorSummary();
  }

  // Connects a and waits for Connected, noting whether any prompt dialog showed on the way.
  StatusWindow ConnectWatchingForDialogs(bool& dialogSeen) {
    const StatusWindow status = Connect(0, "a");
    EXPECT_TRUE(status.Exists()) << ErrorSummary();
    dialogSeen = false;
    EXPECT_TRUE(WaitUntil([&] {
      dialogSeen = dialogSeen || AnyPromptOpen();
      return status.StateLine() == "Current State: Connected";
    })) << status.StateLine()
        << "; " << ErrorSummary();
    EXPECT_TRUE(WaitUntilSettled(status)) << ErrorSummary();
    return status;
  }

  std::string goFile_;
};

const std::vector<std::string> kTypedBytes = {"k\\xC3\\xA9y pass\\r\\n", "alice\\r\\n", "pa\\xC3\\x9Fwort\\r\\n"};

TEST_F(SavedPasswordTest, TickedAnswersAreSavedSealedAndAnswerTheNextConnectWithoutADialog) {
  StatusWindow first;
  ASSERT_NO_FATAL_FAILURE(LaunchAndConnectSavingEverything(first));

  // Sealed: neither secret is in the registry as typed or as sent; the user name may be.
  const auto passphrase = ReadSaved("a.ovpn", "passphrase");
  const auto password = ReadSaved("a.ovpn", "auth_password");
  const auto username = ReadSaved("a.ovpn", "auth_username");
  ASSERT_TRUE(passphrase && password && username);
  EXPECT_EQ(passphrase->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(password->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(username->bytes, std::string("alice", 6));
  for (const auto& value : {*passphrase, *password}) {
    for (const char* part : {"y pass", "k\xC3\xA9y", "wort", "pa\xC3\x9F"}) {
      EXPECT_EQ(value.bytes.find(part), std::string::npos) << "plain \"" << part << "\" in the registry";
    }
  }
  ASSERT_NO_FATAL_FAILURE(DisconnectAndWait(first, 1));

  bool dialogSeen = false;
  const StatusWindow second = ConnectWatchingForDialogs(dialogSeen);
  EXPECT_FALSE(dialogSeen);
  std::vector<std::string> twice = kTypedBytes;
  twice.insert(twice.end(), kTypedBytes.begin(), kTypedBytes.end());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), twice);
  // Nothing secret reaches the log or the window either way.
  for (const char* part : {"pass", "wort", "Enter "}) {
    EXPECT_EQ(install_.LogBytes("a").find(part), std::string::npos) << part;
    EXPECT_EQ(second.LogText().find(part), std::string::npos) << part;
  }
}

// A saved password belongs to the server it was typed for: the same file name with another server asks again,
// and what was saved for the old one is gone.
TEST_F(SavedPasswordTest, AConfigurationReplacedByOneForAnotherServerAsksAgain) {
  StatusWindow first;
  ASSERT_NO_FATAL_FAILURE(LaunchAndConnectSavingEverything(first));
  ASSERT_NO_FATAL_FAILURE(DisconnectAndWait(first, 1));
  install_.WriteConfig("a.ovpn", std::string("remote other.example.com 1194\n") + kAllPrompts);

  const StatusWindow second = Connect(0, "a");
  const PromptDialog key = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(key.Exists()) << "the old server's pass phrase was sent";
  ASSERT_TRUE(key.SetText(kPassphraseEdit, L"new pass"));
  ASSERT_TRUE(key.Click(IDOK));
  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists()) << "the old server's password was sent";
  ASSERT_TRUE(auth.SetText(kUsernameEdit, L"bob"));
  ASSERT_TRUE(auth.SetText(kPasswordEdit, L"new word"));
  ASSERT_TRUE(auth.Click(IDOK));
  EXPECT_TRUE(WaitUntilSettled(second)) << second.StateLine() << "; " << ErrorSummary();
  std::vector<std::string> expected = kTypedBytes;
  expected.insert(expected.end(), {"new pass\\r\\n", "bob\\r\\n", "new word\\r\\n"});
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), expected);
  EXPECT_FALSE(AnythingSaved());
}

TEST_F(SavedPasswordTest, UntickedBoxSavesNothing) {
  install_.WriteConfig("a.ovpn", kAllPrompts);
  Go();
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "a");
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(true, false));
  ASSERT_TRUE(WaitUntilSettled(status)) << status.StateLine() << "; " << ErrorSummary();
  EXPECT_FALSE(AnythingSaved());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), kTypedBytes);
}

// The server no longer takes the saved password: it is deleted and the dialog asks again, even with a
// single attempt allowed, since the user never typed the refused one. A refused typed answer is not saved.
TEST_F(SavedPasswordTest, RefusedSavedPasswordIsDeletedAndTheDialogAsksAgain) {
  ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "1"}});
  const std::string asks =
      "#fake print 2026-12-15 21:55:16 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]\n"
      "#fake ask 60000 Enter Auth Username:\n"
      "#fake ask 5000 Enter Auth Password:\n";
  install_.WriteConfig("a.ovpn", asks +
                                     "#fake print 2026-12-15 21:55:18 Initialization Sequence Completed\n"
                                     "#fake print 2026-12-15 21:55:19 Tunnel up\n"
                                     "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow first = Connect(0, "a");
  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists());
  ASSERT_NO_FATAL_FAILURE(ExpectBoxAndTick(auth, true, true));
  ASSERT_TRUE(auth.SetText(kUsernameEdit, L"bob"));
  ASSERT_TRUE(auth.SetText(kPasswordEdit, L"old-secret"));
  ASSERT_TRUE(auth.Click(IDOK));
  ASSERT_TRUE(WaitUntilSettled(first)) << first.StateLine() << "; " << ErrorSummary();
  ASSERT_TRUE(ReadSaved("a.ovpn", "auth_password").has_value());
  ASSERT_NO_FATAL_FAILURE(DisconnectAndWait(first, 1));

  install_.WriteConfig("a.ovpn", asks +
                                     "#fake print 2026-12-15 21:55:17 AUTH: Received control message: AUTH_FAILED\n"
                                     "#fake print 2026-12-15 21:55:17 SIGTERM[soft,auth-failure] received, "
                                     "process exiting\n"
                                     "#fake exit 1\n");
  const StatusWindow second = Connect(0, "a");
  ASSERT_TRUE(second.Exists()) << ErrorSummary();
  const PromptDialog again = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(again.Exists());
  EXPECT_FALSE(ReadSaved("a.ovpn", "auth_password").has_value());
  EXPECT_FALSE(ReadSaved("a.ovpn", "auth_username").has_value());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"),
            (std::vector<std::string>{"bob\\r\\n", "old-secret\\r\\n", "bob\\r\\n", "old-secret\\r\\n"}));

  ASSERT_NO_FATAL_FAILURE(ExpectBoxAndTick(again, true, true));
  ASSERT_TRUE(again.SetText(kUsernameEdit, L"bob"));
  ASSERT_TRUE(again.SetText(kPasswordEdit, L"also-wrong"));
  ASSERT_TRUE(again.Click(IDOK));
  AnswerBox(kProgramCaption, "Connecting to a has failed.");
  EXPECT_EQ(install_.RecordValues("a.ovpn", "cmdline").size(), 3u);
  EXPECT_FALSE(AnythingSaved());
}

// Forget deletes what is saved; a Forget while a ticked answer waits for its connect wins over it.
TEST_F(SavedPasswordTest, ForgetSavedPasswordDeletesItEvenWhileASaveIsPending) {
  StatusWindow first;
  ASSERT_NO_FATAL_FAILURE(LaunchAndConnectSavingEverything(first));
  ASSERT_TRUE(AnythingSaved());

  ASSERT_TRUE(Command(kForgetFirst));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  EXPECT_FALSE(AnythingSaved());
  ASSERT_NO_FATAL_FAILURE(DisconnectAndWait(first, 1));

  // Asked again; ticked, then forgotten before the tunnel is up.
  DeleteFileA(goFile_.c_str());
  const StatusWindow second = Connect(0, "a");
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(true, true));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "received", 6)) << ErrorSummary();
  ASSERT_TRUE(Command(kForgetFirst));
  ASSERT_TRUE(WaitForMainThreadThroughAboutBox());
  Go();
  ASSERT_TRUE(WaitUntilSettled(second)) << second.StateLine() << "; " << ErrorSummary();
  EXPECT_FALSE(AnythingSaved());
}

// The policy: a saved password is neither used nor kept, the box is hidden, and a box ticked anyway
// saves nothing.
TEST_F(SavedPasswordTest, PolicyHidesTheBoxAndDeletesTheSavedPassword) {
  StatusWindow first;
  ASSERT_NO_FATAL_FAILURE(LaunchAndConnectSavingEverything(first));
  ASSERT_TRUE(AnythingSaved());
  ASSERT_NO_FATAL_FAILURE(DisconnectAndWait(first, 1));

  ASSERT_NO_FATAL_FAILURE(SetPolicy("1"));
  const StatusWindow second = Connect(0, "a");
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(false, true));
  ASSERT_TRUE(WaitUntilSettled(second)) << second.StateLine() << "; " << ErrorSummary();
  EXPECT_FALSE(AnythingSaved());
  std::vector<std::string> twice = kTypedBytes;
  twice.insert(twice.end(), kTypedBytes.begin(), kTypedBytes.end());
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"), twice);
  // The prefix's other programs (the Windows tests) find no policy left behind.
  SetPolicy("0");
}

}  // namespace
}  // namespace e2e
