// Secrets beyond code page 850 against the real daemon: a user name and password the server checks as UTF-8
// bytes, and a key whose pass phrase was set as UTF-8 bytes.
#include <string>

#include "real_daemon_fixture.h"

namespace e2e {
namespace {

struct Utf8Case {
  const char* name;
  Server server;
  ClientKey key;
};

class RealUtf8SecretTest : public RealDaemonTest, public ::testing::WithParamInterface<Utf8Case> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealDaemonTest::SetUp());
    ResetSettings({{"enable_auto_connect", "0"}, {"passphrase_attempts", "3"}});
  }
};

TEST_P(RealUtf8SecretTest, GoesAsUtf8AndConnects) {
  const bool passphrase = GetParam().key == ClientKey::Utf8Encrypted;
  const std::wstring secret = passphrase ? Utf8Passphrase() : Utf8Password();
  // The tier's secrets themselves: "€" has no code page 850 form.
  ASSERT_NE(secret.find(L'\u20ac'), std::wstring::npos);
  install_.WriteConfig("a.ovpn", ClientConfig(GetParam().server, GetParam().key));
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ASSERT_TRUE(Command(300));
  if (passphrase) {
    ASSERT_NO_FATAL_FAILURE(AnswerPassphrase(secret));
  } else {
    ASSERT_NE(Utf8UserName().find(L'\u00fc'), std::wstring::npos);
    ASSERT_NO_FATAL_FAILURE(AnswerUserAuth(Utf8UserName(), secret));
  }
  WaitForConnected("a");
  EXPECT_TRUE(boxes_.OpenBoxes().empty()) << ErrorSummary();
  EXPECT_EQ(CountDaemonsUnder(install_.Folder()), 1);
}

INSTANTIATE_TEST_SUITE_P(Secrets, RealUtf8SecretTest,
                         ::testing::Values(Utf8Case{"UserNameAndPassword", Server::Signin, ClientKey::Plain},
                                           Utf8Case{"PassPhrase", Server::Certificate, ClientKey::Utf8Encrypted}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
