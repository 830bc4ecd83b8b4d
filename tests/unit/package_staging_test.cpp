/*
 * Checks that StagingFolderFor names a staging folder beside the given folder, built from its name
 * and the tag, or one inside it when no parent can hold a sibling.
 */
#include "package_staging.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

TEST(PackageStagingTest, BesideTheFolderWhenItHasAParentElseInside) {
  // Ending backslashes, even two, are dropped before the suffix is added. A share root counts as
  // having no parent folder, so its staging folder goes inside.
  const struct {
    const char* folder;
    const char* staging;
  } cases[] = {
      {R"(C:\CorVix\config)", R"(C:\CorVix\config.corvix-import-7)"},
      {R"(C:\CorVix\config\)", R"(C:\CorVix\config.corvix-import-7)"},
      {R"(C:\CorVix\config\\)", R"(C:\CorVix\config.corvix-import-7)"},
      {R"(\\server\share\config)", R"(\\server\share\config.corvix-import-7)"},
      {R"(C:\)", R"(C:\.corvix-import-7)"},
      {R"(C:\config)", R"(C:\config.corvix-import-7)"},
      {"config", R"(config\.corvix-import-7)"},
      {R"(\\server)", R"(\\server\.corvix-import-7)"},
      {R"(\\server\share)", R"(\\server\share\.corvix-import-7)"},
      {R"(\\server\share\)", R"(\\server\share\.corvix-import-7)"},
  };
  for (const auto& c : cases) EXPECT_EQ(StagingFolderFor(c.folder, "7"), c.staging) << c.folder;
}

}  // namespace
}  // namespace corvix
