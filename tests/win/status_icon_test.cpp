#include <gtest/gtest.h>

#include <cstdio>

#include "resource_ids.h"
#include "shared_icon.h"
#include "status_window.h"
#include "win_test_support.h"

namespace corvix {
namespace {

HICON IconOf(HWND window, WPARAM which) {
  return reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, which, 0));
}

class StatusIcon : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetSettings(); }

  testing::HiddenWindow window_;
};

// A connection that flaps changes its status window's icon each time: the same icon must come back,
// not a fresh copy that nobody destroys.
TEST_F(StatusIcon, ReusesOneIconPerStateInsteadOfLoadingANewOne) {
  ASSERT_NE(window_.get(), nullptr);
  SetStatusIcon(window_.get(), IDI_CONNECTING);
  const HICON connecting = IconOf(window_.get(), ICON_BIG);
  ASSERT_NE(connecting, nullptr);
  EXPECT_EQ(IconOf(window_.get(), ICON_SMALL), connecting);

  SetStatusIcon(window_.get(), IDI_CONNECTED);
  const HICON connected = IconOf(window_.get(), ICON_BIG);
  EXPECT_NE(connected, connecting);
  SetStatusIcon(window_.get(), IDI_CONNECTING);
  EXPECT_EQ(IconOf(window_.get(), ICON_BIG), connecting);
  SetStatusIcon(window_.get(), IDI_CONNECTED);
  EXPECT_EQ(IconOf(window_.get(), ICON_BIG), connected);
}

TEST_F(StatusIcon, ManyStateChangesKeepTheUserObjectCount) {
  const HANDLE process = GetCurrentProcess();
  SetStatusIcon(window_.get(), IDI_CONNECTING);
  SetStatusIcon(window_.get(), IDI_CONNECTED);
  const DWORD before = GetGuiResources(process, GR_USEROBJECTS);
  for (int i = 0; i < 500; ++i) SetStatusIcon(window_.get(), i % 2 == 0 ? IDI_CONNECTING : IDI_CONNECTED);
  const DWORD after = GetGuiResources(process, GR_USEROBJECTS);
  std::printf("user objects before %lu, after 500 icon changes %lu\n", static_cast<unsigned long>(before),
              static_cast<unsigned long>(after));
  // Wine answers 0 here; the handle test above covers it there.
  if (before != 0) {
    EXPECT_LE(after, before + 2);
  }
}

TEST_F(StatusIcon, TheAboutBoxIconIsSharedToo) {
  const auto module = static_cast<HINSTANCE>(TheSettings().hInstance);
  const HICON first = win::LoadSharedIcon(module, IDI_PROGRAM);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(win::LoadSharedIcon(module, IDI_PROGRAM), first);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(first, &info));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

}  // namespace
}  // namespace corvix
