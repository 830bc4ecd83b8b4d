/*
 * Covers two layers of line break handling: NormalizeLineBreaks turns LF, CR and CR LF alike into
 * CR LF and closes an unfinished last line, while LineBreakRewrite answers with new text only if a
 * change is needed and the text holds no zero byte.
 */
#include "line_breaks.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

TEST(NormalizeLineBreaks, EndsEveryLineWithCrLf) {
  // A CR directly before an LF forms one break with it, so \n\r\r\n is three breaks: LF, CR and CR
  // LF.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"client\ndev tun\n", "client\r\ndev tun\r\n"},
      {"client\r\ndev tun\r\n", "client\r\ndev tun\r\n"},
      {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"last line without break", "last line without break\r\n"},
      {"\n\r\r\n", "\r\n\r\n\r\n"},
      {"\n\r", "\r\n\r\n"},
      {std::string("nul\0inside\n", 11), std::string("nul\0inside\r\n", 12)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeLineBreaks(c.text), c.expected) << c.text;
  }
}

TEST(LineBreakRewrite, RewritesOnlyPlainTextThatNeedsIt) {
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"LF breaks", "client\ndev tun\n", "client\r\ndev tun\r\n"},
      {"last line without break", "remote x", "remote x\r\n"},
      {"already CR LF", "client\r\ndev tun\r\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"zero byte", std::string("nul\0inside\n", 11), std::nullopt},
      {"zero byte in CR LF text", std::string("a\r\n\0", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineBreakRewrite(c.text), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace corvix
