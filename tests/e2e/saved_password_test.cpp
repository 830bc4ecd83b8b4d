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
// After the fixture's <windows.h>.
#include <wincrypt.h>

namespace e2e {
namespace {

constexpr int kSaveBox = 190;
// Above the fields: why a saved password was not used.
constexpr int kSavedNote = 191;
constexpr const char* kEarlierVersionNote =
    "Your saved password was saved by an earlier version of CorVix GUI and was deleted. Please enter it again.";
constexpr const char* kNoLongerFitsNote =
    "Your saved password no longer fits this configuration and was deleted. Please enter it again.";
constexpr const char* kRefusedNote = "Your saved password was refused and was deleted. Please enter it again.";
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

// A password as an earlier version saved it: sealed for this user with the file name alone.
void SaveAsEarlierVersion(const std::string& configFile, const std::string& username, const std::string& password) {
  DATA_BLOB in{static_cast<DWORD>(password.size()), reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
  DATA_BLOB entropy{static_cast<DWORD>(configFile.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(configFile.data()))};
  DATA_BLOB out{0, nullptr};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SavedKeyOf(configFile).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "auth_password", 0, REG_BINARY, out.pbData, out.cbData);
  RegSetValueExA(key, "auth_username", 0, REG_SZ, reinterpret_cast<const BYTE*>(username.c_str()),
                 static_cast<DWORD>(username.size() + 1));
  RegCloseKey(key);
  LocalFree(out.pbData);
}

// The note of an open dialog; empty while none is shown.
std::string NoteOf(const PromptDialog& dialog) {
  if (!dialog.Shows(kSavedNote)) return std::string();
  char text[512] = {};
  GetDlgItemTextA(dialog.Handle(), kSavedNote, text, sizeof text);
  return text;
}

// The note stands clear above the dialog's other controls, all of which stay inside it.
void ExpectNoteAboveTheFields(const PromptDialog& dialog) {
  HWND note = GetDlgItem(dialog.Handle(), kSavedNote);
  RECT noteArea = {};
  GetWindowRect(note, &noteArea);
  RECT client = {};
  GetClientRect(dialog.Handle(), &client);
  MapWindowPoints(dialog.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  for (HWND child = GetWindow(dialog.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == note || !IsWindowVisible(child)) continue;
    RECT area = {};
    GetWindowRect(child, &area);
    EXPECT_GE(area.top, noteArea.bottom) << "control " << GetDlgCtrlID(child) << " under the note";
    EXPECT_LE(area.bottom, client.bottom) << "control " << GetDlgCtrlID(child) << " cut off";
  }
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
    EXPECT_EQ(NoteOf(key), "") << "nothing to say";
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
  EXPECT_EQ(NoteOf(key), kNoLongerFitsNote);
  ExpectNoteAboveTheFields(key);
  ASSERT_TRUE(key.SetText(kPassphraseEdit, L"new pass"));
  ASSERT_TRUE(key.Click(IDOK));
  const PromptDialog auth = WaitForDialog(kUserAuthCaption);
  ASSERT_TRUE(auth.Exists()) << "the old server's password was sent";
  EXPECT_EQ(NoteOf(auth), kNoLongerFitsNote);
  ExpectNoteAboveTheFields(auth);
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
  EXPECT_EQ(NoteOf(again), kRefusedNote);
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

// A password saved by an earlier version is not bound to the configuration's servers: it is not sent, and the
// dialog that asks instead says why, once.
TEST_F(SavedPasswordTest, EarlierVersionsPasswordIsDeletedAndTheDialogSaysWhyOnce) {
  install_.WriteConfig("a.ovpn",
                       "#fake print 2026-12-15 21:55:16 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]\n"
                       "#fake ask 60000 Enter Auth Username:\n"
                       "#fake ask 5000 Enter Auth Password:\n"
                       "#fake print 2026-12-15 21:55:18 Initialization Sequence Completed\n"
                       "#fake print 2026-12-15 21:55:19 Tunnel up\n"
                       "#fake wait\n");
  ASSERT_NO_FATAL_FAILURE(SaveAsEarlierVersion("a.ovpn", "carol", "earlier-secret"));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  for (const char* expected : {kEarlierVersionNote, ""}) {
    SCOPED_TRACE(expected);
    const StatusWindow status = Connect(0, "a");
    const PromptDialog auth = WaitForDialog(kUserAuthCaption);
    ASSERT_TRUE(auth.Exists());
    EXPECT_EQ(NoteOf(auth), expected);
    if (*expected) ExpectNoteAboveTheFields(auth);
    EXPECT_FALSE(AnythingSaved());
    ASSERT_TRUE(auth.SetText(kUsernameEdit, L"carol"));
    ASSERT_TRUE(auth.SetText(kPasswordEdit, L"typed"));
    ASSERT_TRUE(auth.Click(IDOK));
    ASSERT_TRUE(WaitUntilSettled(status)) << status.StateLine() << "; " << ErrorSummary();
    ASSERT_NO_FATAL_FAILURE(DisconnectAndWait(status, *expected ? 1 : 2));
  }
  EXPECT_EQ(install_.RecordValues("a.ovpn", "received"),
            (std::vector<std::string>{"carol\\r\\n", "typed\\r\\n", "carol\\r\\n", "typed\\r\\n"}));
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
