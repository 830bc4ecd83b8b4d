// A secret's bytes are gone from every buffer that held them: the text's own buffer after a wipe, a string it
// took over (the buffer inside a short string's object as well), and a text moved elsewhere. A secret built
// in place stays in the one buffer it reserved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "secret_text.h"

namespace corvix {
namespace {

using win::SecretText;

// The bytes `count` bytes from `start`; the memory is still owned by the object under test.
std::vector<char> BytesAt(const char* start, std::size_t count) { return std::vector<char>(start, start + count); }

bool AllZero(const std::vector<char>& bytes) {
  for (const char byte : bytes) {
    if (byte != 0) return false;
  }
  return true;
}

// Short secrets sit inside a string's object (up to 15 bytes with libstdc++), longer ones on the heap.
const std::string kSecrets[] = {"7", "pin-1234", "fifteen-bytes!!", "sixteen-bytes!!!",
                                "a pass phrase that is longer than any small-string buffer"};

TEST(SecretText, TakeWipesTheWholeBufferOfTheStringItTook) {
  for (const std::string& secret : kSecrets) {
    SCOPED_TRACE(secret);
    std::string typed = secret;
    const char* buffer = typed.data();
    const std::size_t room = typed.capacity();
    SecretText text;
    text.Take(std::move(typed));
    EXPECT_EQ(text.view(), secret);
    EXPECT_TRUE(typed.empty());
    ASSERT_EQ(typed.data(), buffer) << "the string keeps its buffer, so it can be looked at";
    EXPECT_TRUE(AllZero(BytesAt(buffer, room + 1)));
  }
}

TEST(SecretText, WipeZeroesTheWholeBuffer) {
  for (const std::string& secret : kSecrets) {
    SCOPED_TRACE(secret);
    SecretText text;
    text.Reserve(secret.size() + 10);
    text.Append(secret);
    const char* buffer = text.view().data();
    const std::size_t room = text.capacity();
    EXPECT_GE(room, secret.size() + 10);
    text.Wipe();
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(AllZero(BytesAt(buffer, room)));
    // The next secret goes into the same buffer.
    text.Assign("next");
    EXPECT_EQ(text.view().data(), buffer);
    EXPECT_EQ(text.view(), "next");
  }
}

// A move hands the buffer itself over: the source keeps no buffer that could still hold the bytes.
TEST(SecretText, MoveFromTakesTheBufferAndLeavesNothingBehind) {
  for (const std::string& secret : kSecrets) {
    SCOPED_TRACE(secret);
    SecretText typed;
    typed.Assign(secret);
    const char* buffer = typed.view().data();
    SecretText held;
    held.Assign("an earlier answer");
    held.MoveFrom(typed);
    EXPECT_EQ(held.view(), secret);
    EXPECT_EQ(held.view().data(), buffer);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(typed.capacity(), 0u);
    EXPECT_EQ(typed.view().data(), nullptr);
  }
}

// The channel's password line and a challenge's answer are built in place: with the room reserved first
// every append lands in the one buffer; without it, growth still gives the right bytes.
TEST(SecretText, AppendsBuildTheSecretInPlace) {
  struct Case {
    std::vector<std::string> parts;
    bool reserved;
  };
  const Case cases[] = {
      {{"cr-response ", "c2VjcmV0", "\r\n"}, true},
      {{"0123456789abcdef0123456789abcdef0123456789abcdef", "\r\n"}, true},
      {{"a", "bc", "defghijklmnopqrstuvwxyz", "0123456789", "!"}, false},
  };
  for (const Case& c : cases) {
    std::string whole;
    for (const std::string& part : c.parts) whole += part;
    SCOPED_TRACE(whole);
    SecretText text;
    if (c.reserved) text.Reserve(whole.size());
    const char* first = text.view().data();
    for (const std::string& part : c.parts) {
      text.Append(part);
      if (c.reserved && first == nullptr) first = text.view().data();
      if (c.reserved) EXPECT_EQ(text.view().data(), first) << "moved to another buffer";
    }
    EXPECT_EQ(text.view(), whole);
    EXPECT_EQ(text.size(), whole.size());
  }
}

TEST(SecretText, ExtendGivesZeroedRoomAtTheEnd) {
  SecretText text;
  text.Append("abc");
  char* room = text.Extend(4);
  EXPECT_TRUE(AllZero(BytesAt(room, 4)));
  room[0] = 'd';
  room[3] = 'g';
  EXPECT_EQ(text.view(), std::string("abcd\0\0g", 7));
}

}  // namespace
}  // namespace corvix
