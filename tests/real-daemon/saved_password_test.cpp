// Saved passwords against the real daemon: the answer saved at the first connect answers the second one,
// with no dialog, and the server or the key takes it; a saved pass phrase the key no longer takes is sent once.
#include <string>

#include "real_daemon_fixture.h"

namespace e2e {
namespace {

constexpr int kSaveBox = 190;

struct SavedCase {
  const char* name;
  Server server;
  ClientKey key;
};

class RealSavedPasswordTest : public RealDaemonTest, public ::testing::WithParamInterface<SavedCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  }

  // The dialog of this case, answered right with its box ticked.
  void AnswerAndSave() {
    const bool passphrase = GetParam().key == ClientKey::Encrypted;
    const PromptDialog dialog = WaitForDialog(passphrase ? kPassphraseCaption : kUserAuthCaption);
    ASSERT_TRUE(dialog.Exists());
    SendMessageA(GetDlgItem(dialog.Handle(), kSaveBox), BM_CLICK, 0, 0);
    if (passphrase) {
      ASSERT_TRUE(dialog.SetText(kPassphraseEdit, Passphrase()));
    } else {
      ASSERT_TRUE(dialog.SetText(kUsernameEdit, UserName()));
      ASSERT_TRUE(dialog.SetText(kPasswordEdit, Password()));
    }
    ASSERT_TRUE(dialog.Click(IDOK));
    EXPECT_TRUE(dialog.WaitUntilGone());
  }

  bool Saved() const {
    HKEY key = nullptr;
    const std::string path = std::string(kSavedPasswordsKey) + "\\a.ovpn";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_P(RealSavedPasswordTest, SavedAtTheFirstConnectAnswersTheSecondWithoutADialog) {
  install_.WriteConfig("a.ovpn", ClientConfig(GetParam().server, GetParam().key));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  ASSERT_NO_FATAL_FAILURE(AnswerAndSave());
  StatusWindow status = WaitForStatusWindow("a");
  ASSERT_TRUE(status.WaitForStateLine("Current State: Connected", kHandshakeDeadline))
      << status.StateLine() << "; " << ErrorSummary();
  ASSERT_TRUE(WaitUntil([&] { return Saved(); })) << ErrorSummary();
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
  ASSERT_TRUE(WaitForNoDaemon());

  ASSERT_TRUE(Command(300));
  status = WaitForStatusWindow("a");
  bool dialogSeen = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        dialogSeen = dialogSeen || PromptDialog::AnyOpen(program_->Id(), kPassphraseCaption) ||
                     PromptDialog::AnyOpen(program_->Id(), kUserAuthCaption);
        return status.StateLine() == "Current State: Connected";
      },
      kHandshakeDeadline))
      << status.StateLine() << "; " << ErrorSummary();
  EXPECT_FALSE(dialogSeen);
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

INSTANTIATE_TEST_SUITE_P(Secrets, RealSavedPasswordTest,
                         ::testing::Values(SavedCase{"PassPhrase", Server::Certificate, ClientKey::Encrypted},
                                           SavedCase{"UserAuth", Server::Password, ClientKey::Plain}),
                         [](const auto& info) { return std::string(info.param.name); });

class RealStaleSavedPassphraseTest : public RealDaemonTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    // The log is appended to, so it holds every refusal of both runs.
    ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}, {"log_append", "1"}});
  }

  static bool PassphraseSaved() {
    const std::string path = std::string(kSavedPasswordsKey) + "\\a.ovpn";
    return RegGetValueA(HKEY_CURRENT_USER, path.c_str(), "passphrase", RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  }

  std::size_t Refusals() const {
    const std::string log = install_.LogBytes("a");
    std::size_t count = 0;
    for (std::size_t at = log.find(kRefusal); at != std::string::npos; at = log.find(kRefusal, at + 1)) ++count;
    return count;
  }

  // What the daemon says when the pass phrase does not open the key (ssl_mbedtls.c).
  static constexpr const char* kRefusal = "Cannot load private key file";
};

// Under "auth-retry interact" the daemon asks again within the same run; the refused saved answer must not be
// sent again at each new prompt.
TEST_F(RealStaleSavedPassphraseTest, IsSentOnceDeletedAndTheDialogAsks) {
  const std::string retry = "auth-retry interact\n";
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate, ClientKey::Encrypted, retry));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  const PromptDialog first = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(first.Exists());
  SendMessageA(GetDlgItem(first.Handle(), kSaveBox), BM_CLICK, 0, 0);
  ASSERT_TRUE(first.SetText(kPassphraseEdit, Passphrase()));
  ASSERT_TRUE(first.Click(IDOK));
  ASSERT_TRUE(first.WaitUntilGone());
  StatusWindow status = WaitForConnected("a");
  ASSERT_TRUE(WaitUntil([&] { return PassphraseSaved(); })) << ErrorSummary();
  ASSERT_NO_FATAL_FAILURE(Disconnect(status));
  ASSERT_EQ(Refusals(), 0u);

  // The key's pass phrase has changed since.
  install_.WriteConfig("a.ovpn", ClientConfig(Server::Certificate, ClientKey::Rekeyed, retry));
  ASSERT_TRUE(Command(300));
  const PromptDialog second = WaitForDialog(kPassphraseCaption);
  ASSERT_TRUE(second.Exists());
  EXPECT_TRUE(WaitUntil([&] { return !PassphraseSaved(); })) << ErrorSummary();
  EXPECT_EQ(Refusals(), 1u);
  ASSERT_TRUE(second.SetText(kPassphraseEdit, NewPassphrase()));
  ASSERT_TRUE(second.Click(IDOK));
  EXPECT_TRUE(second.WaitUntilGone());
  status = WaitForConnected("a");
  EXPECT_EQ(Refusals(), 1u);
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

}  // namespace
}  // namespace e2e
