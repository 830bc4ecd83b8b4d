#include <gtest/gtest.h>

#include <windows.h>
// After windows.h.
#include <winternl.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "resource_ids.h"
#include "shared_icon.h"
#include "status_window.h"
#include "win_test_support.h"

namespace corvix {
namespace {

HICON IconOf(HWND window, WPARAM which) {
  return reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, which, 0));
}

int IconWidth(HICON icon) {
  ICONINFO info = {};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP picture = {};
  GetObjectA(info.hbmMask, sizeof picture, &picture);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return picture.bmWidth;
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
  // The caption's icon and the task switcher's, each at the size the system asks for.
  const HICON connectingSmall = IconOf(window_.get(), ICON_SMALL);
  EXPECT_EQ(IconWidth(connectingSmall), GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(IconWidth(connecting), GetSystemMetrics(SM_CXICON));

  SetStatusIcon(window_.get(), IDI_CONNECTED);
  const HICON connected = IconOf(window_.get(), ICON_BIG);
  EXPECT_NE(connected, connecting);
  SetStatusIcon(window_.get(), IDI_CONNECTING);
  EXPECT_EQ(IconOf(window_.get(), ICON_BIG), connecting);
  EXPECT_EQ(IconOf(window_.get(), ICON_SMALL), connectingSmall);
  SetStatusIcon(window_.get(), IDI_CONNECTED);
  EXPECT_EQ(IconOf(window_.get(), ICON_BIG), connected);
}

// Live GDI objects of this process. Where GetGuiResources answers (Windows) that is the count; Wine
// answers 0, but keeps the process's GDI handle table where Windows does, named in the process block:
// 65536 entries of 24 bytes, an entry in use having a non-zero type byte at offset 14. An icon holds two
// or three bitmaps there, so icons that are loaded and never destroyed show.
DWORD GdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted != 0) return counted;
  constexpr std::size_t kProcessBlockTableOffset = 0xF8;
  constexpr std::size_t kEntries = 0x10000;
  constexpr std::size_t kEntrySize = 24;
  constexpr std::size_t kTypeOffset = 14;
  const auto* processBlock = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
  const BYTE* table = *reinterpret_cast<const BYTE* const*>(processBlock + kProcessBlockTableOffset);
  if (!table) return 0;
  DWORD count = 0;
  for (std::size_t i = 0; i < kEntries; ++i) count += table[i * kEntrySize + kTypeOffset] != 0 ? 1 : 0;
  return count;
}

constexpr int kChanges = 500;

// The icons go through GDI: a status window that loads a fresh icon at each change shows as GDI objects
// that keep growing. The test first shows that its count sees such a leak before it trusts the count.
TEST_F(StatusIcon, ManyStateChangesKeepTheGdiObjects) {
  SetStatusIcon(window_.get(), IDI_CONNECTING);
  SetStatusIcon(window_.get(), IDI_CONNECTED);
  const DWORD before = GdiObjects();
  for (int i = 0; i < kChanges; ++i) SetStatusIcon(window_.get(), i % 2 == 0 ? IDI_CONNECTING : IDI_CONNECTED);
  const DWORD after = GdiObjects();

  // The same number of icons loaded and kept, as a leaking status window would.
  const auto module = static_cast<HINSTANCE>(TheSettings().hInstance);
  std::vector<HICON> kept;
  for (int i = 0; i < kChanges; ++i) {
    const int icon = i % 2 == 0 ? IDI_CONNECTING : IDI_CONNECTED;
    kept.push_back(
        static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(icon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
  }
  const DWORD leaking = GdiObjects();
  for (HICON icon : kept) DestroyIcon(icon);
  std::printf("GDI objects before %lu, after %d icon changes %lu; with %d icons kept %lu\n",
              static_cast<unsigned long>(before), kChanges, static_cast<unsigned long>(after), kChanges,
              static_cast<unsigned long>(leaking));
  if (leaking < after + kChanges) GTEST_SKIP() << "GDI objects are not counted here: not checked";
  EXPECT_LE(after, before + 2);
}

TEST_F(StatusIcon, TheAboutBoxIconIsSharedToo) {
  const auto module = static_cast<HINSTANCE>(TheSettings().hInstance);
  const HICON first = win::LoadSharedIcon(module, IDI_PROGRAM, 32);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(win::LoadSharedIcon(module, IDI_PROGRAM, 32), first);
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(first, &info));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

// Status windows change their icons from the threads that watch their connections: loads of the same icon
// at the same time still give one handle per size.
TEST_F(StatusIcon, IconsLoadedFromSeveralThreadsAtOnceAreOnePerSize) {
  const auto module = static_cast<HINSTANCE>(TheSettings().hInstance);
  static constexpr int kSizes[] = {20, 40};
  std::vector<std::vector<HICON>> seen(4);
  std::vector<std::thread> threads;
  for (auto& loads : seen) {
    threads.emplace_back([&loads, module] {
      for (int i = 0; i < 200; ++i) loads.push_back(win::LoadSharedIcon(module, IDI_DISCONNECTED, kSizes[i % 2]));
    });
  }
  for (auto& thread : threads) thread.join();
  const HICON first[] = {seen[0][0], seen[0][1]};
  EXPECT_NE(first[0], nullptr);
  EXPECT_NE(first[0], first[1]);
  for (const auto& loads : seen) {
    for (std::size_t i = 0; i < loads.size(); ++i) ASSERT_EQ(loads[i], first[i % 2]) << i;
  }
}

}  // namespace
}  // namespace corvix
