/*
 * Checks how the program that opens a file extension is looked up and registered, against the real
 * registry under HKEY_CLASSES_ROOT. The tests write default values with SetDefault or call
 * RegisterAssociation, then read the result through GetAssociatedProgram. The keys are removed
 * before and after each test, so leftovers of an aborted run do not count.
 */
#include "program_association.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace corvix {
namespace {

// An extension of its own, so the real package association of the prefix is not touched.
const std::string kExtension = "corvixassoctest";

void SetDefault(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A null name addresses the key's default value, and the size includes the terminating zero, as
  // REG_SZ requires.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

void RemoveKeys() {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ("." + kExtension).c_str());
  RegDeleteTreeA(HKEY_CLASSES_ROOT, (kExtension + "file").c_str());
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "corvixassocother");
}

class ProgramAssociationTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveKeys(); }
  void TearDown() override { RemoveKeys(); }
};

TEST_F(ProgramAssociationTest, NothingRegisteredReadsAsEmpty) { EXPECT_EQ(GetAssociatedProgram(kExtension), ""); }

// The class's command is found while it is the only one, then loses to the extension's own. The
// program is cut out of the command whether it is quoted or simply ends at the blank before "%1".
TEST_F(ProgramAssociationTest, TheExtensionsOwnCommandComesBeforeItsClass) {
  SetDefault("." + kExtension, "corvixassocother");
  SetDefault("corvixassocother\\shell\\open\\command", R"("C:\Class\x.exe" "%1")");
  EXPECT_EQ(GetAssociatedProgram(kExtension), R"(C:\Class\x.exe)");
  SetDefault("." + kExtension + "\\shell\\open\\command", R"(C:\Own\y.exe "%1")");
  EXPECT_EQ(GetAssociatedProgram(kExtension), R"(C:\Own\y.exe)");
}

TEST_F(ProgramAssociationTest, AClassWithoutACommandOrAnEmptyClassReadsAsEmpty) {
  SetDefault("." + kExtension, "corvixassocother");
  EXPECT_EQ(GetAssociatedProgram(kExtension), "");
  SetDefault("." + kExtension, "");
  EXPECT_EQ(GetAssociatedProgram(kExtension), "");
}

TEST_F(ProgramAssociationTest, WhatIsRegisteredReadsBackAsTheProgram) {
  // The blank in the path shows that registering and reading agree on where the program ends.
  const std::string program = R"(C:\Program Files\CorVix\bin\corvixgui.exe)";
  ASSERT_TRUE(RegisterAssociation(kExtension, program));
  EXPECT_EQ(GetAssociatedProgram(kExtension), program);
  // Registering again over an existing association replaces it.
  ASSERT_TRUE(RegisterAssociation(kExtension, R"(D:\Other\corvixgui.exe)"));
  EXPECT_EQ(GetAssociatedProgram(kExtension), R"(D:\Other\corvixgui.exe)");
}

}  // namespace
}  // namespace corvix
