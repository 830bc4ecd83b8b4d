// The program on a laptop display at 200% (192 DPI) that is 1280 x 800 pixels: run in a Wine prefix made at
// that DPI (scripts/lib/prepare-prefix.sh), not in the 96-DPI prefix of the other scenarios.
#include <windows.h>

#include <iostream>
#include <string>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Sizes in pixels at 96 DPI, the scale at which one design pixel is one display pixel; the test
// multiplies them by kAtLeast.
constexpr int kDesignedButtonWidth = 90;  // pixels at 96 DPI
constexpr int kDesignedButtonHeight = 23;
constexpr int kDesignedStateHeight = 15;
// At 192 DPI the full factor is 192 / 96 = 2. With 1.8 as the bound a button passes from 162
// pixels wide (full size 180) and 42 high (full size 46).
constexpr double kAtLeast = 1.8;
constexpr unsigned kShowReminder = 225;

// The result is in screen coordinates, whatever the parent. For a control that does not exist the
// rectangle stays all zero, which the minimum size checks reject.
RECT ChildRect(HWND parent, int id) {
  RECT area = {};
  GetWindowRect(GetDlgItem(parent, id), &area);
  return area;
}

// Shared edges count as inside, because right and bottom of a RECT lie one past the last pixel: a
// window from 0 to 1280 fits a screen 1280 wide.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Left and top, then width and height: {10, 20, 190, 66} reads "10,20 180 x 46". The screen size
// check compares this text, so the format matters there too.
std::string Describe(const RECT& area) {
  return std::to_string(area.left) + "," + std::to_string(area.top) + " " + std::to_string(area.right - area.left) +
         " x " + std::to_string(area.bottom - area.top);
}

class DisplayScaleTest : public E2eTest {
 protected:
  void SetUp() override {
    // Pixels as they are on the display, not as a program unaware of the DPI would be shown them.
    SetProcessDPIAware();
    // Awareness belongs to the whole process and cannot be taken back, so it is set before
    // anything here asks for a window or a metric.
    E2eTest::SetUp();
  }

  static int ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    // A process that is not DPI aware would be told 96 here on any display, so this relies on
    // SetUp having run.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
  }

  // When the wait runs out, the result is whatever the last poll saw: null, or a window that
  // exists but is still hidden.
  HWND WaitForVisibleWindow(const char* windowClass) const {
    HWND found = nullptr;
    WaitUntil([&] {
      found = FindWindowA(windowClass, nullptr);
      return found && IsWindowVisible(found);
    });
    return found;
  }
};

TEST_F(DisplayScaleTest, AtTwoHundredPercentTheStatusWindowGrowsAndStillFitsTheScreen) {
  ASSERT_EQ(ScreenDpi(), 192) << "this scenario runs in a prefix at 192 DPI";
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  ASSERT_EQ(Describe(screen), "0,0 1280 x 800");
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);

  // The script prints nothing and only waits, so the run stays in Connecting and the status window
  // stays up while it is measured.
  install_.WriteConfig("office.ovpn", "#fake wait\n");
  ASSERT_TRUE(LaunchAndWaitForMainWindow());
  const StatusWindow status = Connect(0, "office");
  ASSERT_TRUE(status.Exists()) << ErrorSummary();
  ASSERT_TRUE(WaitUntil([&] { return status.Visible(); }));
  const HWND window = status.Handle();

  for (const int id : {kDisconnectButton, kReconnectButton, kHideButton}) {
    const RECT button = ChildRect(window, id);
    EXPECT_GE(button.right - button.left, kAtLeast * kDesignedButtonWidth) << id << ": " << Describe(button);
    EXPECT_GE(button.bottom - button.top, kAtLeast * kDesignedButtonHeight) << id << ": " << Describe(button);
  }
  const RECT stateLine = ChildRect(window, kStateLineId);
  EXPECT_GE(stateLine.bottom - stateLine.top, kAtLeast * kDesignedStateHeight) << Describe(stateLine);
  EXPECT_TRUE(status.WaitForStateLine("Current State: Connecting"));
  // Disconnect and Reconnect side by side, Hide at the right, none over another.
  EXPECT_LT(ChildRect(window, kDisconnectButton).right, ChildRect(window, kReconnectButton).left);
  EXPECT_LT(ChildRect(window, kReconnectButton).right, ChildRect(window, kHideButton).left);

  RECT frame = {};
  GetWindowRect(window, &frame);
  std::cout << "[ 192 dpi ] status window " << Describe(frame) << ", Disconnect "
            << Describe(ChildRect(window, kDisconnectButton)) << ", state line " << Describe(stateLine)
            << ", work area " << Describe(work) << "\n";
  EXPECT_TRUE(Inside(frame, screen)) << Describe(frame);
  EXPECT_TRUE(Inside(frame, work)) << Describe(frame) << " in the work area " << Describe(work);
  RECT client = {};
  GetClientRect(window, &client);
  // GetClientRect counts from the window's own corner. Both corners are mapped to the screen, as
  // two points, to be comparable with ChildRect.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  for (const int id : {kStateLineId, kLogId, kDisconnectButton, kReconnectButton, kHideButton}) {
    EXPECT_TRUE(Inside(ChildRect(window, id), client)) << id << ": " << Describe(ChildRect(window, id));
  }

  // The reminder grows too, as far as the screen lets it.
  ASSERT_TRUE(Command(kShowReminder));
  const HWND reminder = WaitForVisibleWindow("CorvixExpirationReminder");
  ASSERT_NE(reminder, nullptr) << ErrorSummary();
  RECT reminderFrame = {};
  GetWindowRect(reminder, &reminderFrame);
  RECT reminderClient = {};
  GetClientRect(reminder, &reminderClient);
  std::cout << "[ 192 dpi ] reminder " << Describe(reminderFrame) << "\n";
  EXPECT_TRUE(Inside(reminderFrame, work)) << Describe(reminderFrame);
  // A client rectangle starts at 0,0, so right and bottom are its width and height. Twice 726
  // would be 1452, wider than the 1280-pixel screen, hence the lower factor: at least 1089 x 135.
  EXPECT_GE(reminderClient.right, 1.5 * 726) << Describe(reminderClient);
  EXPECT_GE(reminderClient.bottom, 1.5 * 90) << Describe(reminderClient);
  PostMessageA(reminder, WM_CLOSE, 0, 0);

  ASSERT_TRUE(status.Click(kDisconnectButton));
  EXPECT_TRUE(WaitUntil([&] { return !status.Exists(); })) << ErrorSummary();
}

}  // namespace
}  // namespace e2e
