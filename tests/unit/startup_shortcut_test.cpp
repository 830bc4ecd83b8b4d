#include "startup_shortcut.h"

#include <gtest/gtest.h>

#include <string>

namespace corvix {
namespace {

TEST(StartupShortcutPath, IsTheProgramsNameInTheStartupFolderAndNothingWithoutOne) {
  struct Case {
    std::string folder;
    std::string path;
  };
  const Case cases[] = {
      {R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp)",
       R"(C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp\Corvix GUI.lnk)"},
      {R"(D:\Startup\)", R"(D:\Startup\Corvix GUI.lnk)"},
      {"", ""},  // never "\Corvix GUI.lnk" in the root of the current drive
  };
  for (const Case& c : cases) EXPECT_EQ(StartupShortcutPath(c.folder), c.path) << c.folder;
}

}  // namespace
}  // namespace corvix
