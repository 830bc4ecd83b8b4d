/*
 * Checks the texts behind a file type's registration: the keys and values to write, the program
 * they should name, and the program path read back from a stored command. The two directions meet
 * in the key test, where the generated open command is cleaned and must give the same path again.
 * A separate check decides which program paths may go into such a command.
 */
#include "file_association.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

struct CleanCase {
  const char* registered;
  const char* program;
};

class CleanAssociatedCommandTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanAssociatedCommandTest, LeavesTheBareProgramPath) {
  EXPECT_EQ(CleanAssociatedCommand(GetParam().registered), GetParam().program);
}

// Placeholders, quotes and blanks are taken off the end and a quote off the front. Another
// argument stops this: with /open the inner quote stays too, so the result differs from the plain
// path. Text made only of such parts becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, CleanAssociatedCommandTest,
    ::testing::Values(CleanCase{R"("C:\CorVix\bin\corvixgui.exe" "%1")", R"(C:\CorVix\bin\corvixgui.exe)"},
                      CleanCase{R"(C:\CorVix\bin\corvixgui.exe "%1")", R"(C:\CorVix\bin\corvixgui.exe)"},
                      CleanCase{R"(C:\CorVix\bin\corvixgui.exe %1)", R"(C:\CorVix\bin\corvixgui.exe)"},
                      CleanCase{R"("C:\Program Files\CorVix\corvixgui.exe" "%1" "%2")",
                                R"(C:\Program Files\CorVix\corvixgui.exe)"},
                      CleanCase{R"("C:\CorVix\corvixgui.exe")", R"(C:\CorVix\corvixgui.exe)"},
                      CleanCase{R"(C:\CorVix\corvixgui.exe)", R"(C:\CorVix\corvixgui.exe)"},
                      CleanCase{R"(C:\CorVix\corvixgui.exe  " "  "%1")", R"(C:\CorVix\corvixgui.exe)"},
                      CleanCase{R"("C:\CorVix\corvixgui.exe" /open)", R"(C:\CorVix\corvixgui.exe" /open)"},
                      CleanCase{"%1", ""}, CleanCase{"\"", ""}, CleanCase{"\"\"", ""}, CleanCase{"", ""}));

TEST(FileAssociationTest, ExpectedProgramLivesInTheDaemonsFolder) {
  // The folder comes from the first path and the file name from the second; a daemon path without
  // a folder gives the bare name.
  EXPECT_EQ(ExpectedAssociationProgram(R"(C:\CorVix\bin\openvpn.exe)", R"(D:\Elsewhere\corvixgui.exe)"),
            R"(C:\CorVix\bin\corvixgui.exe)");
  EXPECT_EQ(ExpectedAssociationProgram(R"(C:\CorVix\bin\openvpn.exe)", "corvixgui.exe"),
            R"(C:\CorVix\bin\corvixgui.exe)");
  EXPECT_EQ(ExpectedAssociationProgram("openvpn.exe", R"(C:\CorVix\corvixgui.exe)"), "corvixgui.exe");
}

TEST(FileAssociationTest, KeysNameTheClassTheIconAndTheQuotedOpenCommand) {
  const std::vector<AssociationKey> keys = AssociationKeys("corvix", R"(C:\CorVix\bin\corvixgui.exe)");
  // Stops the test on a wrong size, since keys[3] would be read out of bounds.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].path, ".corvix");
  EXPECT_EQ(keys[0].value, "corvixfile");
  EXPECT_EQ(keys[1].path, "corvixfile");
  EXPECT_FALSE(keys[1].hasValue);
  EXPECT_EQ(keys[2].path, R"(corvixfile\DefaultIcon)");
  EXPECT_EQ(keys[2].value, R"(C:\CorVix\bin\corvixgui.exe,0)");
  EXPECT_EQ(keys[3].path, R"(corvixfile\shell\open\command)");
  // The quotes keep a path with spaces in one piece; the shell puts the opened file in place of
  // %1.
  EXPECT_EQ(keys[3].value, R"("C:\CorVix\bin\corvixgui.exe" "%1")");
  // What is written reads back as the program itself, so a correct association is left alone.
  EXPECT_EQ(CleanAssociatedCommand(keys[3].value), R"(C:\CorVix\bin\corvixgui.exe)");
  EXPECT_EQ(ExtensionCommandKey("corvix"), R"(.corvix\shell\open\command)");
  EXPECT_EQ(ClassCommandKey("corvixfile"), R"(corvixfile\shell\open\command)");
}

TEST(FileAssociationTest, PathsThatWouldChangeTheOpenCommandAreNotRegistered) {
  EXPECT_TRUE(IsRegistrableProgramPath(R"(C:\Program Files\CorVix\corvixgui.exe)"));
  EXPECT_FALSE(IsRegistrableProgramPath(""));
  // A quote inside the path would close the quoted program early and leave the rest as arguments.
  EXPECT_FALSE(IsRegistrableProgramPath(R"(C:\x" & calc & "\corvixgui.exe)"));
  EXPECT_FALSE(IsRegistrableProgramPath(R"(C:\%TEMP%\corvixgui.exe)"));
}

}  // namespace
}  // namespace corvix
