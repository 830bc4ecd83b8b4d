#include "base64.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

std::string Encoded(std::string_view bytes) {
  std::string out(Base64Length(bytes.size()), '\0');
  EncodeBase64(bytes, out.data());
  return out;
}

TEST(Base64, DecodesWhatTheEncoderWrites) {
  const struct {
    std::string text, bytes;
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"w6n/", "\xc3\xa9\xff"},
      {"Y3Ix", "cr1"},
      {"YQBi", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
  // Every byte value at every place of a group of three.
  std::string all;
  for (int i = 0; i < 256 * 3 + 2; ++i) all += static_cast<char>(i * 7 % 256);
  for (std::size_t size = 0; size <= 5; ++size)
    EXPECT_EQ(DecodeBase64(Encoded(all.substr(0, size))), all.substr(0, size));
  EXPECT_EQ(DecodeBase64(Encoded(all)), all);
}

TEST(Base64, RefusesWhatTheDaemonsDecoderRefuses) {
  const std::string cases[] = {
      "Y3I",  // not whole groups
      "Zg",   // padding left out
      "Zg=",
      "Z===",  // three "="
      "====",
      "Zg==Zm8=",  // padding inside
      "Z=g=",
      "Y3I*",
      "Y3 x",
      "Y3Ix\n",
      "Y3Ix-_==",  // the URL-safe alphabet
      std::string("Y3\0x", 4),
  };
  for (const std::string& text : cases) EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
}

}  // namespace
}  // namespace corvix
