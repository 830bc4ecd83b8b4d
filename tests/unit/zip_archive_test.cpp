/*
 * Tests ReadZipArchive against fixture archives, both intact and damaged. The damage cases load a
 * fixture, change a few bytes in memory at known header offsets and expect one particular problem
 * with no entries. Small little-endian helpers read and patch the fields, and the end record leads
 * to the central directory. Further tests cover the limits and cut every prefix of a good archive.
 */
#include "zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace corvix {
namespace {

// Binary mode keeps the bytes as they are; text mode on Windows would change line ends. EXPECT is
// used because ASSERT cannot return from a function with a result, so a missing fixture is
// reported and yields an empty string.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZIP_FIXTURE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kConfigA = "client\nremote vpn-a.example 1194\n";

// 40 times 33 bytes make 1320, repetitive enough to compress well. The size limits below depend on
// this length.
std::string ConfigB() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "client\nremote vpn-b.example 1194\n";
  return text;
}

// Zip fields are little-endian, so the loop starts at the highest byte. Without the unsigned cast
// a byte from 0x80 up could be sign-extended and overwrite the higher bits. The four bytes must
// lie inside the string.
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Overwrites in place and never grows the string, so the offsets of everything behind the field
// stay valid.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// The fixtures these helpers edit have no end record signature inside their comments.
std::size_t EndRecord(const std::string& bytes) { return bytes.rfind(std::string("PK\x05\x06", 4)); }
// Reads the directory's position from the end record, so a case that overwrites this field cannot
// use the helper afterwards.
std::size_t CentralDirectory(const std::string& bytes) { return Get32(bytes, EndRecord(bytes) + 16); }

TEST(ZipArchiveTest, ReadsStoredDeflatedFolderAndEmptyEntriesOfAnArchiveWithAComment) {
  const ZipArchive archive = ReadZipArchive(Fixture("good.zip"));
  ASSERT_EQ(archive.problem, ZipProblem::None);
  ASSERT_EQ(archive.entries.size(), 4u);
  EXPECT_EQ(archive.entries[0].name, "a.ovpn");
  EXPECT_EQ(archive.entries[0].data, kConfigA);
  EXPECT_EQ(archive.entries[1].name, "keys/b.conf");
  EXPECT_EQ(archive.entries[1].data, ConfigB());
  EXPECT_EQ(archive.entries[2].name, "keys/");
  EXPECT_EQ(archive.entries[2].data, "");
  EXPECT_EQ(archive.entries[3].name, "empty.txt");
  EXPECT_EQ(archive.entries[3].data, "");
}

TEST(ZipArchiveTest, ReadsEntriesFollowedByDataDescriptors) {
  const ZipArchive archive = ReadZipArchive(Fixture("descriptor.zip"));
  ASSERT_EQ(archive.problem, ZipProblem::None);
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.entries[0].data, kConfigA);
  EXPECT_EQ(archive.entries[1].data, ConfigB());
}

// The signature in the comment lies behind the real end record, so a search from the end of the
// file meets it first. The EndRecord helper above would stop there as well and does not suit this
// fixture.
TEST(ZipArchiveTest, AnEndRecordSignatureInsideTheCommentIsNotTakenForTheEndRecord) {
  const ZipArchive archive = ReadZipArchive(Fixture("comment_signature.zip"));
  ASSERT_EQ(archive.problem, ZipProblem::None);
  ASSERT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(archive.entries[0].data, kConfigA);
}

// The limit is inclusive: 1000 entries pass under the default limits.
TEST(ZipArchiveTest, ExactlyAtTheEntryLimitIsRead) {
  const ZipArchive archive = ReadZipArchive(Fixture("thousand.zip"));
  ASSERT_EQ(archive.problem, ZipProblem::None);
  EXPECT_EQ(archive.entries.size(), 1000u);
}

// One way to break an archive: damage edits the loaded bytes of the named fixture in place, and an
// empty function suits fixtures that are already bad on disk.
struct DamageCase {
  const char* label;
  const char* fixture;
  std::function<void(std::string&)> damage;
  ZipProblem problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DamageCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.label; }

class ZipDamageTest : public ::testing::TestWithParam<DamageCase> {};

// One bad entry spoils the whole result: in DeflatedStreamBroken only the second entry is damaged,
// yet the intact first one must not be returned either.
TEST_P(ZipDamageTest, ADamagedArchiveYieldsNoEntries) {
  std::string bytes = Fixture(GetParam().fixture);
  GetParam().damage(bytes);
  const ZipArchive archive = ReadZipArchive(bytes);
  EXPECT_EQ(archive.problem, GetParam().problem);
  EXPECT_TRUE(archive.entries.empty());
}

// In stored.zip the one entry "a.ovpn" has its local header at 0 and its data at 36.
constexpr std::size_t kStoredData = 30 + 6;

// Many fields exist twice, in the local header and in the central directory. A case that aims at a
// disagreement changes one copy; a case that aims at a later check changes both alike, or the
// disagreement would be reported first.
const DamageCase kDamageCases[] = {
    {"Empty", "stored.zip", [](std::string& b) { b.clear(); }, ZipProblem::NoEndRecord},
    {"NotAZip", "not_a_zip.zip", [](std::string&) {}, ZipProblem::NoEndRecord},
    {"EndRecordCutShort", "stored.zip", [](std::string& b) { b.resize(b.size() - 1); }, ZipProblem::NoEndRecord},
    {"CutInTheMiddle", "good.zip", [](std::string& b) { b.erase(100, 150); }, ZipProblem::BadDirectory},
    {"TrailingBytes", "stored.zip", [](std::string& b) { b += "junk"; }, ZipProblem::NoEndRecord},
    {"StoredByteChanged", "stored.zip", [](std::string& b) { b[kStoredData + 3] ^= 0x20; }, ZipProblem::BadChecksum},
    {"DeflatedStreamBroken", "good.zip",
     [](std::string& b) {
       // the second entry's compressed data starts after its 30-byte header and 11-byte name
       const std::size_t local = 30 + 6 + kConfigA.size();
       // The first entry's content is 33 bytes, so this is byte 30 + 6 + 33 + 30 + 11 + 2 = 112.
       // The XOR always changes the byte, whatever its value.
       b[local + 30 + 11 + 2] ^= 0x55;
     },
     ZipProblem::BadData},
    {"CrcInBothHeadersWrong", "stored.zip",
     [](std::string& b) {
       // The local CRC is changed first and then copied to the directory. Both headers now agree,
       // and only the data itself can show that the value is wrong.
       Put32(b, 14, Get32(b, 14) ^ 1);
       Put32(b, CentralDirectory(b) + 16, Get32(b, 14));
     },
     ZipProblem::BadChecksum},
    {"LocalHeaderCrcDisagrees", "stored.zip", [](std::string& b) { Put32(b, 14, Get32(b, 14) ^ 1); },
     ZipProblem::BadLocalHeader},
    {"LocalOffsetPastDirectory", "stored.zip", [](std::string& b) { Put32(b, CentralDirectory(b) + 42, 200); },
     ZipProblem::BadLocalHeader},
    {"LocalOffsetIntoData", "stored.zip", [](std::string& b) { Put32(b, CentralDirectory(b) + 42, 4); },
     ZipProblem::BadLocalHeader},
    {"DirectoryOffsetWrong", "stored.zip", [](std::string& b) { Put32(b, EndRecord(b) + 16, 3); },
     ZipProblem::BadDirectory},
    {"DirectorySizeWrong", "stored.zip",
     [](std::string& b) { Put32(b, EndRecord(b) + 12, Get32(b, EndRecord(b) + 12) + 1); }, ZipProblem::BadDirectory},
    {"MoreEntriesThanTheDirectoryHolds", "stored.zip",
     [](std::string& b) {
       // The end record holds the entry count twice, for this disk and in total, and both are
       // raised to 2 so that they still agree.
       Put16(b, EndRecord(b) + 8, 2);
       Put16(b, EndRecord(b) + 10, 2);
     },
     ZipProblem::BadDirectory},
    {"StoredSizesDisagree", "stored.zip",
     [](std::string& b) { Put32(b, CentralDirectory(b) + 24, Get32(b, CentralDirectory(b) + 24) + 1); },
     ZipProblem::BadDirectory},
    {"DataRunsIntoDirectory", "stored.zip",
     [](std::string& b) {
       // Both sizes in both headers grow by the same 40 bytes. They stay consistent, so what
       // remains wrong is that the data would reach into the directory.
       for (const std::size_t at : {std::size_t{18}, std::size_t{22}, CentralDirectory(b) + 20, CentralDirectory(b) + 24}) {
         Put32(b, at, Get32(b, at) + 40);
       }
     },
     ZipProblem::BadData},
    {"EncryptedFlag", "stored.zip",
     [](std::string& b) {
       // Bit 0 of the flags marks an encrypted entry; it is set in both headers.
       Put16(b, 6, 1);
       Put16(b, CentralDirectory(b) + 8, 1);
     },
     ZipProblem::Unsupported},
    {"UnknownMethod", "stored.zip",
     [](std::string& b) {
       Put16(b, 8, 12);
       Put16(b, CentralDirectory(b) + 10, 12);
     },
     ZipProblem::Unsupported},
    {"LocalMethodDisagrees", "stored.zip", [](std::string& b) { Put16(b, 8, 8); }, ZipProblem::BadLocalHeader},
    {"LocalNameDisagrees", "stored.zip", [](std::string& b) { b[30] = 'b'; }, ZipProblem::BadLocalHeader},
    {"Zip64Sizes", "stored.zip", [](std::string& b) { Put32(b, CentralDirectory(b) + 24, 0xFFFFFFFF); },
     ZipProblem::Unsupported},
    {"SecondDisk", "stored.zip", [](std::string& b) { Put16(b, EndRecord(b) + 4, 1); }, ZipProblem::Unsupported},
    {"DescriptorDisagrees", "descriptor.zip",
     [](std::string& b) {
       // the first entry's descriptor follows its data: signature, then CRC
       const std::size_t data = 30 + 6;
       const std::size_t descriptor = data + Get32(b, CentralDirectory(b) + 20);
       // Guards the computed offset. A failed ASSERT leaves only this lambda, and the test then
       // goes on with the archive unchanged.
       ASSERT_EQ(Get32(b, descriptor), 0x08074b50u);
       // Offset 8 is the compressed size, behind the signature and the CRC.
       Put32(b, descriptor + 8, Get32(b, descriptor + 8) + 1);
     },
     ZipProblem::BadDataDescriptor},
    {"DeflateBomb", "bomb.zip", [](std::string&) {}, ZipProblem::TooLarge},
    {"TooManyEntries", "many.zip", [](std::string&) {}, ZipProblem::TooLarge},
};

// The labels become parts of test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Damage, ZipDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ZipArchiveTest, DeclaredSizeSmallerThanTheInflatedDataIsDamaged) {
  // good.zip's second entry is deflated; both headers claim it unpacks to fewer bytes than it does, so
  // inflating stops at the claim with the stream unfinished.
  std::string bytes = Fixture("good.zip");
  const std::size_t local = 30 + 6 + kConfigA.size();
  const std::size_t central = CentralDirectory(bytes) + 46 + 6;
  // The position assumes that the first directory record is just 46 bytes plus its 6-byte name;
  // the signature check proves it before anything is patched.
  ASSERT_EQ(Get32(bytes, central), 0x02014b50u);
  Put32(bytes, local + 22, 100);
  Put32(bytes, central + 24, 100);
  EXPECT_EQ(ReadZipArchive(bytes).problem, ZipProblem::BadData);
}

// The contents total 33 + 1320 = 1353 bytes, so a limit of exactly 1353 passes. The folder and the
// empty file add no bytes but do count as entries, so a limit of 3 rejects the 4.
TEST(ZipArchiveTest, LimitsAreTheCallers) {
  const std::string bytes = Fixture("good.zip");
  EXPECT_EQ(ReadZipArchive(bytes, {.maxTotalSize = 1000, .maxEntries = 1000}).problem, ZipProblem::TooLarge);
  EXPECT_EQ(ReadZipArchive(bytes, {.maxTotalSize = 1353, .maxEntries = 1000}).problem, ZipProblem::None);
  EXPECT_EQ(ReadZipArchive(bytes, {.maxTotalSize = 1u << 20, .maxEntries = 3}).problem, ZipProblem::TooLarge);
}

// Runs from the empty prefix to one byte short of the whole. The archive ends in a comment, so
// even losing its last byte has to be noticed.
TEST(ZipArchiveTest, EveryPrefixOfAGoodArchiveIsDamaged) {
  const std::string bytes = Fixture("good.zip");
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(ReadZipArchive(std::string_view(bytes).substr(0, length)).Good()) << length;
  }
}

}  // namespace
}  // namespace corvix
