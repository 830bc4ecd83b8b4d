/*
 * Compares the code page 850 functions with a reference table read from a file. Both directions
 * are checked for the whole table: CodePage850Character for each byte, and CodePage850Byte for
 * each 16-bit unit, including those that have no byte. ToCodePage850 is then tested for where it
 * stops: at a character the page lacks, at a zero unit, at the unit limit or when the buffer is
 * full.
 */
#include "code_page_850.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace corvix {
namespace {

// Byte -> UTF-16 unit, as written by scripts/make-cp850-table.py from Python's cp850 codec.
std::array<char16_t, 256> ReferenceTable() {
  std::array<char16_t, 256> table{};
  // The table starts out as zeros, so a byte without an entry would look as if it stood for unit
  // 0. This array tells the two apart.
  std::array<bool, 256> seen{};
  std::ifstream file(CP850_TABLE_PATH);
  EXPECT_TRUE(file) << "cannot open " << CP850_TABLE_PATH;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned byte = 0;
    unsigned unit = 0;
    fields >> std::hex >> byte >> unit;
    EXPECT_TRUE(fields && byte < 256) << "bad line: " << line;
    // EXPECT_TRUE reports a bad line but goes on, so the line has to be skipped here or it would
    // index past the table.
    if (!fields || byte >= 256) continue;
    table[byte] = static_cast<char16_t>(unit);
    seen[byte] = true;
  }
  for (unsigned byte = 0; byte < 256; ++byte) EXPECT_TRUE(seen[byte]) << "no entry for byte " << byte;
  return table;
}

TEST(CodePage850, EveryByteStandsForTheReferenceCharacter) {
  const auto reference = ReferenceTable();
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(CodePage850Character(static_cast<unsigned char>(byte)), reference[byte]) << "byte " << byte;
  }
}

TEST(CodePage850, EveryUnitOfTheReferenceGivesItsByteAndNoOtherUnitHasOne) {
  const auto reference = ReferenceTable();
  std::set<char16_t> known(reference.begin(), reference.end());
  // 256 different units for 256 bytes: without this, asking for the one byte of a unit would make
  // no sense.
  ASSERT_EQ(known.size(), 256u) << "the code page maps two bytes to one character";
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto found = CodePage850Byte(reference[byte]);
    ASSERT_TRUE(found.has_value()) << "unit " << static_cast<unsigned>(reference[byte]);
    EXPECT_EQ(*found, byte);
  }
  // The counter is wider than 16 bits on purpose. A char16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    if (known.count(static_cast<char16_t>(unit)) == 0) {
      EXPECT_FALSE(CodePage850Byte(static_cast<char16_t>(unit)).has_value()) << "unit " << unit;
    }
  }
}

struct ConversionCase {
  const wchar_t* text;
  std::size_t units;
  std::size_t size;
  std::string expected;
  // False only when a character has no byte. Text cut by the unit limit or the buffer size still
  // counts as complete, so true does not mean that all of it was converted.
  bool complete;
};

TEST(ToCodePage850, ConvertsUpToTheFirstMissingCharacterAndTheBufferSize) {
  const ConversionCase cases[] = {
      {L"secret", 255, 256, "secret", true},
      {L"pass\u00e9", 255, 256, "pass\x82", true},  // é
      {L"\u00c7\u00fc\u00a0\u25a0\u0131", 255, 256, "\x80\x81\xff\xfe\xd5", true},
      {L"ab\u20accd", 255, 256, "ab", false},  // the euro sign is not in 850
      {L"\u4e2d", 255, 256, "", false},
      {L"", 255, 256, "", true},
      {L"abcdef", 4, 256, "abcd", true},     // at most `units` units
      {L"abcdef", 255, 4, "abc", true},      // room for the zero byte
      {L"abc\0def", 255, 256, "abc", true},  // a zero unit ends the text
  };
  for (const ConversionCase& c : cases) {
    std::array<char, 256> bytes;
    // Filled with a visible character so that a missing zero byte shows up in the string read
    // below.
    bytes.fill('?');
    EXPECT_EQ(ToCodePage850(c.text, c.units, bytes.data(), c.size), c.complete) << c.expected;
    EXPECT_EQ(std::string(bytes.data()), c.expected);
  }
}

TEST(ToCodePage850, KeepsFortyEightCharactersInTheCredentialsField) {
  const std::wstring name(60, L'u');
  std::array<char, 49> field;
  field.fill('?');
  // 49 units may be read, but the field has 49 bytes and one is for the zero byte, so 48
  // characters of the 60 remain.
  EXPECT_TRUE(ToCodePage850(name.c_str(), 49, field.data(), field.size()));
  EXPECT_EQ(std::string(field.data()), std::string(48, 'u'));
}

TEST(ToCodePage850, RoundTripsEveryCharacterOfTheCodePage) {
  std::wstring text;
  // Starts at 1 because a zero unit would end the text.
  for (unsigned byte = 1; byte < 256; ++byte)
    text += static_cast<wchar_t>(CodePage850Character(static_cast<unsigned char>(byte)));
  std::array<char, 256> bytes;
  // 255 characters and the zero byte fill the 256 bytes exactly.
  ASSERT_TRUE(ToCodePage850(text.c_str(), text.size() + 1, bytes.data(), bytes.size()));
  for (unsigned byte = 1; byte < 256; ++byte) EXPECT_EQ(static_cast<unsigned char>(bytes[byte - 1]), byte);
  EXPECT_EQ(bytes[255], '\0');
}

}  // namespace
}  // namespace corvix
