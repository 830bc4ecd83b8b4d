#include "line_breaks.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

TEST(NormalizeLineBreaks, EndsEveryLineWithCrLf) {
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

}  // namespace
}  // namespace corvix
