#include "daemon_prompts.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

TEST(RecognisePrompt, FindsEachQuestionTheDaemonAsksAndNothingElse) {
  using K = PromptKind;
  const struct {
    std::string text;
    bool quiet;
    std::optional<K> kind;
    std::string question;
  } cases[] = {
      {"Enter PEM pass phrase:", false, K::PemPassphrase, "Enter PEM pass phrase:"},
      {"Enter Private Key Password:", false, K::PrivateKeyPassword, "Enter Private Key Password:"},
      {"Enter Auth Username:", false, K::AuthUsername, "Enter Auth Username:"},
      {"Enter Auth Password:", false, K::AuthPassword, "Enter Auth Password:"},
      // Cut short: not whole yet.
      {"Enter PEM pass", false, std::nullopt, ""},
      {"Enter Auth Pass", true, std::nullopt, ""},
      // A challenge's text is only known whole once the daemon waits.
      {"CHALLENGE: Enter your one-time code", false, std::nullopt, ""},
      {"CHALLENGE: Enter your one-time code", true, K::Challenge, "Enter your one-time code"},
      {"CHALLENGE: ", true, K::Challenge, ""},
      {"NEED-OK|token-insertion-request|My Token:", false, K::NeedOk, "token-insertion-request: My Token"},
      {"NEED-OK|", true, std::nullopt, ""},
      {"Enter HTTP Proxy Username:", false, K::Username, "Enter HTTP Proxy Username:"},
      {"Enter HTTP Proxy Password:", false, K::Secret, "Enter HTTP Proxy Password:"},
      {"Enter Management Password:", false, K::ManagementPassword, "Enter Management Password:"},
      {"Enter Smart Card 1 token Password:", false, K::Secret, "Enter Smart Card 1 token Password:"},
      // A question the program does not know: only when the daemon waits after it.
      {"Please type the Username:", false, std::nullopt, ""},
      {"Please type the Username:", true, K::Username, "Please type the Username:"},
      {"Your token PIN: ", true, K::Secret, "Your token PIN:"},
      // Output without a colon at its end, or with a line end, is no question.
      {"2026-12-15 21:55:16 TCP connection established", true, std::nullopt, ""},
      {"Enter something:\r\n", true, std::nullopt, ""},
      {"no colon at all", true, std::nullopt, ""},
      {"", true, std::nullopt, ""},
      {":", true, K::Secret, ":"},
      // A question after other text on the same unfinished line is not the daemon's (only the start counts).
      {"some text Enter PEM pass phrase:", false, std::nullopt, ""},
      {std::string(5000, 'x') + ":", true, K::Secret, std::string(5000, 'x') + ":"},
  };
  for (const auto& c : cases) {
    const std::optional<DaemonPrompt> prompt = RecognisePrompt(c.text, c.quiet);
    ASSERT_EQ(prompt.has_value(), c.kind.has_value()) << c.text.substr(0, 60) << " quiet " << c.quiet;
    if (!prompt) continue;
    EXPECT_EQ(prompt->kind, *c.kind) << c.text.substr(0, 60);
    EXPECT_EQ(prompt->question, c.question) << c.text.substr(0, 60);
  }
}

TEST(RecognisePrompt, OnlyUserNamesAreShownAsTyped) {
  EXPECT_TRUE(PromptEchoes(PromptKind::AuthUsername));
  EXPECT_TRUE(PromptEchoes(PromptKind::Username));
  for (const PromptKind kind : {PromptKind::PemPassphrase, PromptKind::PrivateKeyPassword, PromptKind::AuthPassword,
                                PromptKind::Challenge, PromptKind::Secret}) {
    EXPECT_FALSE(PromptEchoes(kind));
  }
}

}  // namespace
}  // namespace corvix
