/*
 * Checks how the entries of a zip package become a flat list of files to write. A fixture's bytes
 * go through ReadZipArchive into PlanPackageFiles, which reduces stored paths to their last
 * component and tests that name. Names are also checked directly, without an archive. A plan is
 * all or nothing: once one entry is unusable, no file is offered.
 */
#include "package_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace corvix {
namespace {

std::string Fixture(const std::string& name) {
  // Binary mode matters on Windows, where text mode would change line ends and could stop at a
  // 0x1A byte inside the archive.
  std::ifstream in(std::string(ZIP_FIXTURE_DIR) + "/" + name, std::ios::binary);
  // EXPECT, since an ASSERT can only stand in a function returning void. After a failure an empty
  // string goes back and the test carries on.
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PackagePlan PlanFixture(const std::string& name) { return PlanPackageFiles(ReadZipArchive(Fixture(name))); }

struct NameCase {
  // A std::string and not a C string, because one case has a zero byte inside the name.
  std::string name;
  bool plain;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NameCase. It makes
// a failing case show its name.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class PlainFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainFileNameTest, OnlyOrdinaryFileNamesPass) { EXPECT_EQ(IsPlainFileName(GetParam().name), GetParam().plain); }

// Device names count in any case and up to the first dot, with blanks before it ignored:
// "aux.tar.gz" and "CON .txt" are refused, but "console.ovpn", "com10.txt" and "lpt.conf" are
// ordinary. A colon would name a drive or a stream, and Windows drops trailing dots and blanks.
// The length 5 keeps the part after the zero byte, since without it the case would test plain
// "nul".
INSTANTIATE_TEST_SUITE_P(Names, PlainFileNameTest,
                         ::testing::Values(NameCase{"office.ovpn", true}, NameCase{"ca.crt", true},
                                           NameCase{"exclude.txt", true}, NameCase{"my vpn.conf", true},
                                           NameCase{".hidden", true}, NameCase{"console.ovpn", true},
                                           NameCase{"com10.txt", true}, NameCase{"lpt.conf", true},
                                           NameCase{"nulled.conf", true}, NameCase{"b\xc3\xbcro.ovpn", true},
                                           NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"C:evil.txt", false}, NameCase{"a:stream", false},
                                           NameCase{"a<b", false}, NameCase{"a>b", false}, NameCase{"a\"b", false},
                                           NameCase{"a|b", false}, NameCase{"a?b", false}, NameCase{"a*b", false},
                                           NameCase{"a/b", false}, NameCase{"a\\b", false},
                                           NameCase{"tab\there", false}, NameCase{std::string("nul\0x", 5), false},
                                           NameCase{"trailing.", false}, NameCase{"trailing ", false},
                                           NameCase{"...", false}, NameCase{"CON", false}, NameCase{"con", false},
                                           NameCase{"Nul.txt", false}, NameCase{"PRN.ovpn", false},
                                           NameCase{"aux.tar.gz", false}, NameCase{"COM1", false},
                                           NameCase{"com9.conf", false}, NameCase{"LPT1.txt", false},
                                           NameCase{"lpt9", false}, NameCase{"CON .txt", false},
                                           NameCase{"conin$", false}, NameCase{"CONOUT$.log", false}));

struct ComponentCase {
  const char* stored;
  const char* last;
  bool folder;
};

TEST(PackageFilesTest, LastComponentAndFolderEntries) {
  // Both slashes separate, even mixed in one path, and one at the end marks a folder with an empty
  // last component. "C:evil.txt" has no slash and keeps its drive, so the name check has to refuse
  // it.
  const ComponentCase cases[] = {
      {"a.ovpn", "a.ovpn", false},          {"keys/ca.crt", "ca.crt", false},
      {"keys\\ca.crt", "ca.crt", false},    {"..\\..\\evil.txt", "evil.txt", false},
      {"C:\\evil.txt", "evil.txt", false},  {"/etc/evil.txt", "evil.txt", false},
      {"a/b\\c/d.conf", "d.conf", false},   {"keys/", "", true},
      {"keys\\", "", true},                 {"C:evil.txt", "C:evil.txt", false},
  };
  for (const ComponentCase& c : cases) {
    EXPECT_EQ(LastNameComponent(c.stored), c.last) << c.stored;
    EXPECT_EQ(IsFolderEntry(c.stored), c.folder) << c.stored;
  }
}

TEST(PackageFilesTest, FilesLandFlatAndFolderEntriesAreSkipped) {
  const PackagePlan plan = PlanFixture("good.zip");
  ASSERT_TRUE(plan.good);
  // The empty file counts as a file; only folder entries are left out.
  ASSERT_EQ(plan.files.size(), 3u);
  EXPECT_EQ(plan.files[0].name, "a.ovpn");
  EXPECT_EQ(plan.files[1].name, "b.conf");
  EXPECT_EQ(plan.files[1].data.size(), 1320u);
  EXPECT_EQ(plan.files[2].name, "empty.txt");
}

TEST(PackageFilesTest, ALaterEntryOfTheSameNameReplacesAnEarlierOneWhateverItsCase) {
  const PackagePlan plan = PlanFixture("duplicates.zip");
  ASSERT_TRUE(plan.good);
  ASSERT_EQ(plan.files.size(), 2u);
  // The later entry wins with its spelling as well as its data. Windows treats both spellings as
  // one file, so keeping both would write it twice.
  EXPECT_EQ(plan.files[0].name, "A.OVPN");
  EXPECT_EQ(plan.files[0].data, "second");
  EXPECT_EQ(plan.files[1].name, "b.ovpn");
}

TEST(PackageFilesTest, StoredFoldersAndDrivesAreDroppedSoNothingLandsOutsideTheFolder) {
  const PackagePlan plan = PlanFixture("traversal.zip");
  // Still a good package: a path that leads outside loses its folders and is not a reason to
  // refuse.
  ASSERT_TRUE(plan.good);
  ASSERT_EQ(plan.files.size(), 3u);
  EXPECT_EQ(plan.files[0].name, "evil.txt");
  EXPECT_EQ(plan.files[1].name, "evil2.txt");
  EXPECT_EQ(plan.files[2].name, "evil3.txt");
}

TEST(PackageFilesTest, OneUnusableNameMakesTheWholePackageUnusable) {
  // badName is the full stored name, "x/con.txt" and not just "con.txt", so a message can point to
  // the entry in the archive.
  const struct {
    const char* fixture;
    const char* badName;
  } cases[] = {{"hostile_name.zip", "keys/.."}, {"device_name.zip", "x/con.txt"}, {"drive_name.zip", "C:evil.txt"}};
  for (const auto& c : cases) {
    const PackagePlan plan = PlanFixture(c.fixture);
    EXPECT_FALSE(plan.good) << c.fixture;
    EXPECT_EQ(plan.badName, c.badName) << c.fixture;
    EXPECT_TRUE(plan.files.empty()) << c.fixture;
  }
}

TEST(PackageFilesTest, ADamagedArchivePlansNothing) {
  const PackagePlan plan = PlanFixture("bomb.zip");
  EXPECT_FALSE(plan.good);
  // An empty badName tells a damaged archive from one with an unusable name, as both leave good
  // false and files empty.
  EXPECT_TRUE(plan.badName.empty());
  EXPECT_TRUE(plan.files.empty());
}

}  // namespace
}  // namespace corvix
