// Every program the tray starts is named by its full path: a route.exe or an
// editor planted in the program's current folder never runs, whatever that
// folder holds.
#include <vector>

#include "e2e_fixture.h"

namespace e2e {
namespace {

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  return folder;
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return folder;
}

// Files put into the prefix's own folders for one scenario, removed again
// however it ends.
class PlantedFiles {
 public:
  PlantedFiles() = default;
  PlantedFiles(const PlantedFiles&) = delete;
  PlantedFiles& operator=(const PlantedFiles&) = delete;
  ~PlantedFiles() {
    for (const std::string& path : paths_) DeleteFileA(path.c_str());
  }
  void Copy(const std::string& from, const std::string& to) {
    paths_.push_back(to);
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << to;
  }
  void Own(const std::string& path) {
    paths_.push_back(path);
    DeleteFileA(path.c_str());
  }

 private:
  std::vector<std::string> paths_;
};

std::size_t LinesIn(const std::string& path) {
  const auto text = ReadWholeFile(path);
  return text ? NonEmptyLines(*text).size() : 0;
}

using ProgramLookupTest = E2eTest;

TEST_F(ProgramLookupTest, RouteAndEditorNeverComeFromTheCurrentFolder) {
  const std::string work = install_.Folder() + "\\work";
  ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
  currentFolder_ = work;
  const std::string recorder = PathFromEnvironment("SCRIPT_TOOL_EXE");

  // No route.exe beside the program: the system folder's is the one to run. The
  // recording one stands in for it there (the prefix has none), and a second
  // one waits in the current folder.
  PlantedFiles planted;
  const std::string systemRoute = SystemFolder() + "\\route.exe";
  ASSERT_EQ(GetFileAttributesA(systemRoute.c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix has a route.exe";
  planted.Copy(install_.RoutePath(), systemRoute);
  planted.Own(SystemFolder() + "\\route.record");
  planted.Copy(install_.RoutePath(), work + "\\route.exe");
  ASSERT_TRUE(DeleteFileA(install_.RoutePath().c_str()));
  // The editor by a bare name: the Windows folder's, not the current folder's.
  planted.Copy(recorder, WindowsFolder() + "\\corvixedit.exe");
  planted.Own(WindowsFolder() + "\\planted-ran.txt");
  planted.Copy(recorder, work + "\\corvixedit.exe");
  ResetSettings({{"enable_auto_connect", "0"}, {"editor", "corvixedit.exe"}});

  install_.WriteConfig("a.ovpn",
                       "#fake print Tue Dec 15 10:00:01 2026 route ADD 203.0.113.7 MASK "
                       "255.255.255.255 192.168.1.1\n"
                       "#fake print Tue Dec 15 10:00:01 2026 route ADD 0.0.0.0 MASK 0.0.0.0 "
                       "10.8.0.5\n"
                       "#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed\n"
                       "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  ConnectAndWait(0, "a");
  EXPECT_TRUE(WaitUntil([&] { return LinesIn(SystemFolder() + "\\route.record") >= 3; })) << ErrorSummary();
  ASSERT_TRUE(Command(700));
  EXPECT_TRUE(WaitUntil([&] { return LinesIn(WindowsFolder() + "\\planted-ran.txt") >= 1; })) << ErrorSummary();

  EXPECT_EQ(LinesIn(work + "\\route.record"), 0u);
  EXPECT_EQ(LinesIn(work + "\\planted-ran.txt"), 0u);
  ASSERT_TRUE(Command(400));
  ASSERT_TRUE(WaitForRecordLines("a.ovpn", "exit", 1)) << ErrorSummary();
}

}  // namespace
}  // namespace e2e
