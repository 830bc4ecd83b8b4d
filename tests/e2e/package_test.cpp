// Opening a configuration package: the program started with the package as its first argument asks,
// replaces the configuration folder's files with the package's and ends with exit code 0; a damaged
// package changes nothing. And the package association each normal start renews.
#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "e2e_fixture.h"
#include "zip_writer.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kQuestionCaption = "CorVIX. Confirmation";
const std::string kQuestion = "Previous configuration will be replaced with new. Continue?";

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// Every file under `folder` (relative path -> bytes), sub-folders included.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  // With the error_code overload a missing folder gives an empty map instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    // An unreadable file is kept as "?", so a comparison shows it as changed and not as missing.
    files[fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path().string()).value_or("?");
  }
  return files;
}

// Names in `folder` itself that start with `prefix` (files or folders).
int CountEntriesStartingWith(const std::string& folder, const std::string& prefix) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // rfind from position 0 tests only the beginning of the name. For the prefix "config." the
    // folder config itself does not count, while a name such as config.new does.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// Tells a missing key (nullopt) from a key whose default value is unset or unreadable (empty
// string).
std::optional<std::string> ClassesRootDefault(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::string();
  return std::string(value);
}

void SetClassesRootDefault(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// Starts each scenario from two files and a sub-folder with one more, and keeps their contents in
// before_. A test opens a package, answers the question box and compares the folder with before_
// or with an expected map.
class PackageTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    // The files as they are, without the certificates WriteConfig adds: an import ends the program
    // before it reads any.
    const std::string folder = install_.ConfigFolder();
    WriteWholeFile(folder + "\\old.ovpn", "remote old.example\n");
    WriteWholeFile(folder + "\\old.crt", "certificate\n");
    fs::create_directories(folder + "\\keep");
    WriteWholeFile(folder + "\\keep\\inner.ovpn", "remote inner.example\n");
    before_ = FolderFiles(install_.ConfigFolder());
  }

  // The package lies beside the configuration folder, so it does not show up in that folder's
  // FolderFiles.
  std::string WritePackage(const std::string& bytes, const std::string& name = "new.corvix") const {
    const std::string path = install_.Folder() + "\\" + name;
    WriteWholeFile(path, bytes);
    return path;
  }

  // Starts the program as a double-click does, with the package's path as the only argument.
  bool OpenPackage(const std::string& path) { return Launch(Quoted(path)); }

  // Waits for the program to end by itself. Import, refusal and cancel all finish with 0, so the
  // exit code does not tell them apart; the folder and the boxes do.
  void ExpectExitCodeZero() {
    const std::optional<DWORD> exitCode = program_->WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << ErrorSummary();
    EXPECT_EQ(*exitCode, 0u);
    EXPECT_EQ(program_->MainWindow(), nullptr);
  }

  void ExpectNothingChanged() const {
    EXPECT_EQ(FolderFiles(install_.ConfigFolder()), before_);
    EXPECT_EQ(CountEntriesStartingWith(install_.Folder(), "config."), 0) << "a staging folder was left behind";
  }

  std::map<std::string, std::string> before_;
};

TEST_F(PackageTest, AGoodPackageReplacesTheFolderFilesAndKeepsItsSubFolders) {
  const std::string package = WritePackage(StoredZip({
      {"profiles/office.ovpn", "remote office.example\n"},
      {"keys/", ""},
      {"keys/ca.crt", "ca\n"},
      {"other\\OFFICE.OVPN", "remote office2.example\n"},
  }));
  ASSERT_TRUE(OpenPackage(package));
  AnswerBox(kQuestionCaption, kQuestion, IDOK);
  ExpectExitCodeZero();

  const std::map<std::string, std::string> expected = {
      {"OFFICE.OVPN", "remote office2.example\n"},  // the later entry of the same name
      {"ca.crt", "ca\n"},
      {"keep\\inner.ovpn", "remote inner.example\n"},
  };
  EXPECT_EQ(FolderFiles(install_.ConfigFolder()), expected);
  EXPECT_EQ(CountEntriesStartingWith(install_.Folder(), "config."), 0) << "a staging folder was left behind";
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

TEST_F(PackageTest, CancelChangesNothing) {
  ASSERT_TRUE(OpenPackage(WritePackage(StoredZip({{"office.ovpn", "remote office.example\n"}}))));
  AnswerBox(kQuestionCaption, kQuestion, IDCANCEL);
  ExpectExitCodeZero();
  ExpectNothingChanged();
}

struct DamagedCase {
  const char* label;
  std::string bytes;
};

// A ZIP file closes with its end-of-central-directory record, 22 bytes long when it has no
// comment. Cutting 30 bytes then takes that record and 8 bytes of the directory before it.
std::string Truncated() {
  const std::string whole = StoredZip({{"office.ovpn", "remote office.example\n"}, {"ca.crt", "ca\n"}});
  return whole.substr(0, whole.size() - 30);
}

std::string WithBadCrc() {
  std::string bytes = StoredZip({{"office.ovpn", "remote office.example\n"}, {"ca.crt", "ca\n"}});
  // The offset is 44: the local header's fixed 30 bytes, the 11 characters of office.ovpn, then 3
  // into the data. That is the "o" of "remote", which the XOR turns into "n", so the lengths stay
  // right and only the checksum can show the change.
  bytes[30 + 11 + 3] ^= 0x01;  // a byte of the first entry's data; both CRC fields keep the old sum
  return bytes;
}

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.label; }

class DamagedPackageTest : public PackageTest, public ::testing::WithParamInterface<DamagedCase> {};

// The question comes before the verdict: OK has to be pressed first, and the message about the
// damage follows as a second box.
TEST_P(DamagedPackageTest, ChangesNothingAndSaysSo) {
  const std::string package = WritePackage(GetParam().bytes);
  ASSERT_TRUE(OpenPackage(package));
  AnswerBox(kQuestionCaption, kQuestion, IDOK);
  AnswerBox(kProgramCaption, "The configuration package " + Quoted(package) +
                                 " is damaged or cannot be read. The configuration folder was not changed.");
  ExpectExitCodeZero();
  ExpectNothingChanged();
}

// The three name cases pair a good a.ovpn with an entry whose last part cannot be used as a file
// name: C:evil.txt has a drive but no root, NUL.txt names a device despite its extension, and ".."
// is a folder. One such entry must reject the whole package, so a.ovpn is not written either.
INSTANTIATE_TEST_SUITE_P(
    Packages, DamagedPackageTest,
    ::testing::Values(DamagedCase{"Truncated", Truncated()}, DamagedCase{"BadCrc", WithBadCrc()},
                      DamagedCase{"DriveRelativeName", StoredZip({{"a.ovpn", "a\n"}, {"C:evil.txt", "x"}})},
                      DamagedCase{"DeviceName", StoredZip({{"a.ovpn", "a\n"}, {"keys/NUL.txt", "x"}})},
                      DamagedCase{"DotDotName", StoredZip({{"a.ovpn", "a\n"}, {"keys\\..", "x"}})},
                      DamagedCase{"NotAZip", "remote office.example\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Each evil.txt entry loses its path and lands in the folder under its bare name. All three share
// that name, so the last one, "rooted", is what remains. The C:evil.txt case above differs in
// having no separator after the drive, and is refused.
TEST_F(PackageTest, StoredFoldersAndDrivesOfEntryNamesWriteNothingOutsideTheFolder) {
  const std::string outsideTwoUp = install_.Folder() + "\\..\\evil.txt";  // config\..\..\evil.txt
  const std::string outsideOneUp = install_.Folder() + "\\evil.txt";
  const std::string driveRoot = "C:\\evil.txt";
  // Files left by an earlier run would look as if this import had written them.
  for (const std::string& path : {outsideTwoUp, outsideOneUp, driveRoot}) DeleteFileA(path.c_str());
  const std::string package = WritePackage(StoredZip({
      {"..\\..\\evil.txt", "up two\n"},
      {"../evil.txt", "up one\n"},
      {"C:\\evil.txt", "rooted\n"},
      {"office.ovpn", "remote office.example\n"},
  }));
  ASSERT_TRUE(OpenPackage(package));
  AnswerBox(kQuestionCaption, kQuestion, IDOK);
  ExpectExitCodeZero();

  for (const std::string& path : {outsideTwoUp, outsideOneUp, driveRoot}) {
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
  }
  const std::map<std::string, std::string> expected = {
      {"evil.txt", "rooted\n"},
      {"office.ovpn", "remote office.example\n"},
      {"keep\\inner.ovpn", "remote inner.example\n"},
  };
  EXPECT_EQ(FolderFiles(install_.ConfigFolder()), expected);
}

// old.crt is read-only, but the package holds no file of that name, so it can stay: the program
// warns, removes old.ovpn and brings in new.ovpn.
TEST_F(PackageTest, AReadOnlyFileIsNamedAndTheRestIsImported) {
  const std::string locked = install_.ConfigFolder() + "\\old.crt";
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string package = WritePackage(StoredZip({{"new.ovpn", "remote new\n"}}));
  ASSERT_TRUE(OpenPackage(package));
  AnswerBox(kQuestionCaption, kQuestion, IDOK);
  AnswerBox("Warning", "Could NOT delete " + locked);
  ExpectExitCodeZero();
  // Cleared once the program has ended, since Windows refuses to delete a read-only file and a
  // later clean-up would fail on it.
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  const std::map<std::string, std::string> expected = {
      {"old.crt", "certificate\n"},
      {"new.ovpn", "remote new\n"},
      {"keep\\inner.ovpn", "remote inner.example\n"},
  };
  EXPECT_EQ(FolderFiles(install_.ConfigFolder()), expected);
  EXPECT_EQ(CountEntriesStartingWith(install_.Folder(), "config."), 0) << "a staging folder was left behind";
}

// Here the package brings its own old.crt, so the file that cannot be deleted blocks an entry.
// After the same warning a second box reports the refusal, and a.ovpn must not stay behind.
TEST_F(PackageTest, AReadOnlyFileThePackageWouldReplaceLeavesTheFolderAsItWas) {
  const std::string locked = install_.ConfigFolder() + "\\old.crt";
  ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string package = WritePackage(StoredZip({{"a.ovpn", "remote a\n"}, {"old.crt", "new certificate\n"}}));
  ASSERT_TRUE(OpenPackage(package));
  AnswerBox(kQuestionCaption, kQuestion, IDOK);
  AnswerBox("Warning", "Could NOT delete " + locked);
  AnswerBox(kProgramCaption,
            "The configuration package was not imported: \"old.crt\" could not be replaced. The configuration "
            "folder was not changed.");
  ExpectExitCodeZero();
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  ExpectNothingChanged();
}

// A virus scanner holding a file open: the files already moved come out again and the old ones come back.
TEST_F(PackageTest, AFileHeldOpenElsewhereLeavesTheFolderAsItWasAndIsNamed) {
  const std::string held = install_.ConfigFolder() + "\\old.ovpn";
  // FILE_SHARE_DELETE is left out, so others can read and write the file but not delete or rename
  // it while this handle is open.
  const HANDLE file = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string package = WritePackage(StoredZip({{"a.ovpn", "remote a\n"}, {"old.crt", "new certificate\n"}}));
  ASSERT_TRUE(OpenPackage(package));
  AnswerBox(kQuestionCaption, kQuestion, IDOK);
  // old.ovpn is not in the package, yet failing to move it away undoes the import, whereas a
  // read-only leftover only brings a warning.
  AnswerBox(kProgramCaption,
            "The configuration package was not imported: \"old.ovpn\" could not be replaced. The configuration "
            "folder was not changed.");
  ExpectExitCodeZero();
  // Held until the program has ended, so that the import meets the open file throughout.
  CloseHandle(file);
  ExpectNothingChanged();
}

TEST_F(PackageTest, ANormalStartPointsThePackageTypeAtTheProgramInTheDaemonsFolder) {
  // An association left by another installation is renewed.
  SetClassesRootDefault(".corvix", "corvixfile");
  // The command names another path, so the check below can pass only if the start rewrites it.
  SetClassesRootDefault("corvixfile\\shell\\open\\command", "\"C:\\Elsewhere\\corvixgui.exe\" \"%1\"");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const std::string program = install_.Folder() + "\\bin\\corvixgui.exe";
  EXPECT_EQ(ClassesRootDefault(".corvix"), "corvixfile");
  EXPECT_EQ(ClassesRootDefault("corvixfile\\DefaultIcon"), program + ",0");
  EXPECT_EQ(ClassesRootDefault("corvixfile\\shell\\open\\command"), Quoted(program) + " \"%1\"");
}

TEST_F(PackageTest, OpeningAPackageWhileTheProgramRunsStillImportsIt) {
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  Program second;
  ASSERT_TRUE(
      second.Start(install_.ProgramPath(), Quoted(WritePackage(StoredZip({{"office.ovpn", "remote office.example\n"}})))));
  // A watcher follows one process id, so the second program needs its own. boxes_ is checked at
  // the end to show that the first program stayed quiet.
  MessageBoxWatcher secondBoxes;
  secondBoxes.Watch(second.Id());
  const std::optional<MessageBoxSeen> question = secondBoxes.WaitForBox();
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->caption, kQuestionCaption);
  EXPECT_EQ(question->text, kQuestion);
  ASSERT_TRUE(MessageBoxWatcher::Press(*question, IDOK));
  EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_TRUE(secondBoxes.OpenBoxes().empty());
  const std::map<std::string, std::string> expected = {
      {"office.ovpn", "remote office.example\n"},
      {"keep\\inner.ovpn", "remote inner.example\n"},
  };
  EXPECT_EQ(FolderFiles(install_.ConfigFolder()), expected);
  EXPECT_TRUE(program_->Running());
  EXPECT_TRUE(boxes_.OpenBoxes().empty());
}

// Either package may win, but the folder must hold both files of one and none of the other. Both
// question boxes are open before either is answered, which lets the imports overlap.
TEST_F(PackageTest, TwoPackagesOpenedAtOnceLeaveTheFilesOfOneOfThem) {
  const std::string first = WritePackage(StoredZip({{"first.ovpn", "1"}, {"first.crt", "1"}}), "first.corvix");
  const std::string second = WritePackage(StoredZip({{"second.ovpn", "2"}, {"second.crt", "2"}}), "second.corvix");
  Program programs[2];
  MessageBoxWatcher watchers[2];
  std::optional<MessageBoxSeen> questions[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(programs[i].Start(install_.ProgramPath(), Quoted(i == 0 ? first : second)));
    watchers[i].Watch(programs[i].Id());
  }
  for (int i = 0; i < 2; ++i) {
    questions[i] = watchers[i].WaitForBox();
    ASSERT_TRUE(questions[i].has_value());
  }
  // Both answered together: the two imports run at the same moment.
  PostMessageA(questions[0]->window, WM_COMMAND, IDOK, 0);
  // PostMessageA returns at once, whereas MessageBoxWatcher::Press would wait for the first box to
  // go before the second got its answer.
  PostMessageA(questions[1]->window, WM_COMMAND, IDOK, 0);
  for (Program& program : programs) EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));

  std::map<std::string, std::string> files = FolderFiles(install_.ConfigFolder());
  // The kept sub-folder is there whichever package wins, so it is taken out before the comparison.
  files.erase("keep\\inner.ovpn");
  const std::map<std::string, std::string> onlyFirst = {{"first.ovpn", "1"}, {"first.crt", "1"}};
  const std::map<std::string, std::string> onlySecond = {{"second.ovpn", "2"}, {"second.crt", "2"}};
  EXPECT_TRUE(files == onlyFirst || files == onlySecond) << "files of both packages, or of neither, remain";
  for (const MessageBoxWatcher& watcher : watchers) EXPECT_TRUE(watcher.OpenBoxes().empty());
}

}  // namespace
}  // namespace e2e
