/*
 * Sends command identifiers to MainWindowProc on a hidden window and checks what it asks the shell
 * to open. RecordOpen is installed through SetShellOpenFunction to take those requests, and its
 * calls collect in g_calls, which is cleared before each test.
 */
#include "vendor_page.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "main_window.h"
#include "win_test_support.h"

namespace corvix {
namespace {

struct OpenCall {
  HWND owner;
  std::string verb;
  std::string file;
  bool parameters;
  bool folder;
  INT show;
};

std::vector<OpenCall> g_calls;

HINSTANCE WINAPI RecordOpen(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
  g_calls.push_back({owner, verb ? verb : "", file ? file : "", parameters != nullptr, folder != nullptr, show});
  // ShellExecute reports success with values above 32, so 42 counts as success.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));  // "succeeded"
}

// The main window's commands, sent to the program's window procedure on a plain hidden window.
class VendorPage : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    g_calls.clear();
    previous_ = SetShellOpenFunction(&RecordOpen);
  }
  // Puts back the function saved in SetUp, so later tests do not reach the recorder.
  void TearDown() override { SetShellOpenFunction(previous_); }

  void Command(unsigned id) const { MainWindowProc(window_.get(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  testing::HiddenWindow window_;
  ShellOpenFunction previous_ = nullptr;
};

TEST_F(VendorPage, BannerAndBuyOpenTheVendorsAddressFromTheCatalogue) {
  for (const unsigned id : {224u, 900u}) {
    SCOPED_TRACE(id);
    g_calls.clear();
    Command(id);
    ASSERT_EQ(g_calls.size(), 1u);
    const OpenCall& call = g_calls.front();
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, "https://www.corvix.example/buy");
    EXPECT_FALSE(call.parameters);
    EXPECT_FALSE(call.folder);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);
  }
}

// 1224 and 1900 are 224 and 900 plus 1000, so a match on the last three digits alone would show up
// here.
TEST_F(VendorPage, NeighbouringCommandsOpenNothing) {
  for (const unsigned id : {899u, 904u, 1224u, 1900u}) Command(id);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
}  // namespace corvix
