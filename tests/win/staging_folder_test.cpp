// Replacing the configuration folder's files with a package's: a file that cannot move leaves the folder
// exactly as it was, and every such file is named.
#include "staging_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "unique_handle.h"

namespace corvix {
namespace {

namespace fs = std::filesystem;

// <temp>\corvix-staging-<pid>\config, with two files and a sub-folder; the whole tree goes at the end.
class StagingFolderTest : public ::testing::Test {
 protected:
  // Clears away what an earlier process with the same id may have left, then builds the same
  // starting folder for each test. The error_code overload keeps a missing tree from throwing.
  void SetUp() override {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    root_ = std::string(base) + "corvix-staging-" + std::to_string(GetCurrentProcessId());
    config_ = root_ + "\\config";
    std::error_code error;
    fs::remove_all(root_, error);
    fs::create_directories(config_ + "\\keys");
    Write(config_ + "\\a.ovpn", "old a");
    Write(config_ + "\\b.crt", "old b");
    Write(config_ + "\\keys\\inner.crt", "inner");
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(root_, error);
  }

  // Binary mode keeps the bytes equal to the text. The stream is a temporary, closed at the end of
  // the statement, so the helper leaves no open handle that could block a later rename.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  // Every file under the configuration folder (relative path -> bytes).
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    std::error_code error;
    // If the folder cannot be opened the loop runs zero times and the map is empty, which then
    // shows as a difference in the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(config_, error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // Keys are relative to config_ with Windows separators, so the file in the sub-folder
      // appears as "keys\inner.crt".
      files[fs::relative(entry.path(), config_).string()] = {std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>()};
    }
    return files;
  }

  // What stands beside the configuration folder.
  std::vector<std::string> RootEntries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root_, error)) names.push_back(entry.path().filename().string());
    return names;
  }

  // Opened the way a virus scanner holds a file: no one may rename or delete it meanwhile.
  static win::UniqueHandle Hold(const std::string& path) {
    // Leaving out FILE_SHARE_DELETE is what makes renames and deletes fail. Reading and writing
    // stay shared, so Files() can still read a held file.
    return win::UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  std::string root_;
  std::string config_;
};

// Set against the starting folder this covers three situations: a.ovpn is in both, b.crt only in
// the folder, c.ovpn and z.key only in the package.
const std::vector<PackageFile> kPackage = {{"a.ovpn", "new a"}, {"c.ovpn", "new c"}, {"z.key", "new z"}};

TEST_F(StagingFolderTest, ReplacesTheFilesAndKeepsTheSubFolders) {
  {
    // The inner block destroys the staging object before the folder and its surroundings are
    // examined, so the checks below see what is left after its destructor.
    StagingFolder staging(config_);
    ASSERT_TRUE(staging.Fill(kPackage));
    const FolderReplacement result = staging.ReplaceFolderFiles();
    EXPECT_TRUE(result.notReplaced.empty());
    EXPECT_TRUE(result.notDeleted.empty());
  }
  const std::map<std::string, std::string> expected = {
      {"a.ovpn", "new a"}, {"c.ovpn", "new c"}, {"z.key", "new z"}, {"keys\\inner.crt", "inner"}};
  // The whole map is compared, so the missing b.crt entry also proves that an old file outside the
  // package was deleted.
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(RootEntries(), std::vector<std::string>{"config"}) << "staging folders were left behind";
}

struct HeldCase {
  const char* label;
  std::vector<std::string> heldOld;     // files of the configuration folder held open
  std::vector<std::string> heldStaged;  // staged files held open
  // The expected names, in sorted order, because the test sorts the result before comparing.
  std::vector<std::string> notReplaced;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.label; }

class HeldFileTest : public StagingFolderTest, public ::testing::WithParamInterface<HeldCase> {};

// Takes a snapshot, fills the staging folder, holds the files of the case open and tries the
// replacement. The folder must equal the snapshot twice: while the handles are open and after all
// is released.
TEST_P(HeldFileTest, LeavesTheFolderAsItWasAndNamesEveryFile) {
  const std::map<std::string, std::string> before = Files();
  std::vector<std::string> notReplaced;
  {
    StagingFolder staging(config_);
    ASSERT_TRUE(staging.Fill(kPackage));
    // Declared after the staging object and so destroyed before it: the handles are closed by the
    // time the staging destructor runs. In the reverse order the held staged files could not be
    // deleted and the last check would find leftovers.
    std::vector<win::UniqueHandle> held;
    for (const std::string& name : GetParam().heldOld) held.push_back(Hold(config_ + "\\" + name));
    // Staged files can be opened only after Fill has written them.
    for (const std::string& name : GetParam().heldStaged) held.push_back(Hold(staging.Path() + "\\" + name));
    for (const win::UniqueHandle& handle : held) ASSERT_TRUE(handle) << GetLastError();
    const FolderReplacement result = staging.ReplaceFolderFiles();
    notReplaced = result.notReplaced;
    EXPECT_TRUE(result.notRestored.empty());
    // The old files must be back when ReplaceFolderFiles returns, not only once the staging object
    // is destroyed.
    EXPECT_EQ(Files(), before) << "while the files are still held";
  }
  // Makes the comparison independent of the order in which the failures were reported.
  std::sort(notReplaced.begin(), notReplaced.end());
  EXPECT_EQ(notReplaced, GetParam().notReplaced);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(RootEntries(), std::vector<std::string>{"config"}) << "staging folders were left behind";
}

// The labels become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Staging, HeldFileTest,
    ::testing::Values(
        // The last file fails after the first has already taken its place.
        HeldCase{"LastStagedFile", {}, {"z.key"}, {"z.key"}},
        HeldCase{"TwoStagedFiles", {}, {"c.ovpn", "z.key"}, {"c.ovpn", "z.key"}},
        // An old file that cannot be put aside stops the import before anything moves in.
        HeldCase{"OldFileNotInThePackage", {"b.crt"}, {}, {"b.crt"}},
        HeldCase{"OldFileOfTheSameName", {"a.ovpn"}, {}, {"a.ovpn"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A read-only file that the package does not contain does not stop the import: the new files go
// in, b.crt stays beside them and is listed in notDeleted.
TEST_F(StagingFolderTest, AReadOnlyFileStaysAndIsReported) {
  const std::string readOnly = config_ + "\\b.crt";
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  // Lives outside the block because it is checked after the staging object is gone.
  FolderReplacement result;
  {
    StagingFolder staging(config_);
    ASSERT_TRUE(staging.Fill(kPackage));
    result = staging.ReplaceFolderFiles();
  }
  // Taken off again so that the removal in TearDown does not meet a read-only file.
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  // notDeleted holds full paths, whereas notReplaced holds bare file names.
  EXPECT_EQ(result.notDeleted, std::vector<std::string>{readOnly});
  EXPECT_TRUE(result.notReplaced.empty());
  const std::map<std::string, std::string> expected = {{"a.ovpn", "new a"},
                                                       {"b.crt", "old b"},
                                                       {"c.ovpn", "new c"},
                                                       {"z.key", "new z"},
                                                       {"keys\\inner.crt", "inner"}};
  EXPECT_EQ(Files(), expected);
}

// The same attribute on a file the package also has stops everything: c.ovpn and z.key do not
// arrive either, and b.crt is still there.
TEST_F(StagingFolderTest, AReadOnlyFileThePackageWouldReplaceStopsTheImport) {
  const std::string readOnly = config_ + "\\a.ovpn";
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::map<std::string, std::string> before = Files();
  FolderReplacement result;
  {
    StagingFolder staging(config_);
    ASSERT_TRUE(staging.Fill(kPackage));
    result = staging.ReplaceFolderFiles();
  }
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(result.notReplaced, std::vector<std::string>{"a.ovpn"});
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(RootEntries(), std::vector<std::string>{"config"});
}

}  // namespace
}  // namespace corvix
