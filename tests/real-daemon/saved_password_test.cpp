// Saved passwords against the real daemon: the answer saved at the first connect answers the second one,
// with no dialog, and the server or the key takes it.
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

}  // namespace
}  // namespace e2e
