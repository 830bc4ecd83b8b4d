// Libraries the program loads by name: a copy planted in the installation folder is never taken.
#include <windows.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

constexpr const char* kWineAppOverrides = "Software\\Wine\\AppDefaults\\corvixgui.exe";

// Windows takes a library from the application folder before the system folder; Wine prefers its own
// built-in copy unless told otherwise. The program started here gets the Windows order for RICHED20
// (the key means nothing to Windows itself).
class LibrarySearchTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    const std::string key = std::string(kWineAppOverrides) + "\\DllOverrides";
    HKEY overrides = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &overrides,
                              nullptr),
              ERROR_SUCCESS);
    const char order[] = "native,builtin";
    RegSetValueExA(overrides, "riched20", 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
    RegCloseKey(overrides);
  }
  void TearDown() override {
    E2eTest::TearDown();
    RegDeleteTreeA(HKEY_CURRENT_USER, kWineAppOverrides);
  }
};

TEST_F(LibrarySearchTest, APlantedRichEditLibraryBesideTheProgramIsNotLoaded) {
  const std::string planted = install_.Folder() + "\\RICHED20.DLL";
  ASSERT_TRUE(CopyFileA(PathFromEnvironment("PLANTED_LIBRARY").c_str(), planted.c_str(), FALSE));
  install_.WriteConfig("a.ovpn", "#fake print starting\n#fake wait\n");

  ASSERT_TRUE(LaunchAndWaitForMainWindow()) << ErrorSummary();
  // The status window's log is a rich edit of the system's library.
  const StatusWindow status = Connect(0, "a");
  EXPECT_TRUE(status.Exists()) << ErrorSummary();
  EXPECT_FALSE(FileExists(planted + ".loaded")) << "the program loaded the library planted in its folder";
  EXPECT_TRUE(program_->Running());
}

}  // namespace
}  // namespace e2e
