// The tray menu as the user sees it: shown on the screen with the program's window procedure as its
// owner, photographed as it is and with the mouse over the Buy entry, and checked pixel by pixel. With
// CORVIX_MENU_PICTURES set to a folder, the photographs are saved there as .bmp files.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "controller.h"
#include "main_window.h"
#include "owner_drawn_entries.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// A copy of a window's pixels, 0x00RRGGBB each, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  // Turns 0x00RRGGBB into a COLORREF, which keeps red in the low byte: 0x00102A54 becomes RGB(16,
  // 42, 84). x and y must lie inside the picture; they are not checked.
  COLORREF At(int x, int y) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Counts exact matches only, so smoothed edge pixels of text do not count. Right and bottom are
  // exclusive, as usual for a RECT.
  int Count(COLORREF colour, const RECT& area) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += At(x, y) == colour;
    }
    return count;
  }
};

Picture Photograph(HWND window) {
  Picture picture;
  RECT frame = {};
  GetWindowRect(window, &frame);
  picture.width = frame.right - frame.left;
  picture.height = frame.bottom - frame.top;
  // The DC of the whole window, frame included, so that picture coordinates start at the corner
  // GetWindowRect reports.
  HDC source = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  // A negative height makes the rows run from top to bottom, as At() expects. At 32 bits per pixel
  // rows have no padding, so the block can be copied in one piece.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
  // GDI may batch drawing calls; the flush makes sure the copy has reached the bitmap's memory
  // before it is read directly.
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  // Copied now because deleting the bitmap frees the memory behind bits.
  picture.pixels.assign(first, first + picture.width * picture.height);
  // A bitmap must not be selected into a DC when it is deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return picture;
}

void SaveWhenAsked(const Picture& picture, const std::string& name) {
  const char* folder = std::getenv("CORVIX_MENU_PICTURES");
  // Unset and empty both mean that no pictures are wanted.
  if (!folder || !*folder) return;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = picture.width;
  info.biHeight = -picture.height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  const DWORD bytes = static_cast<DWORD>(picture.pixels.size() * 4);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes in.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + bytes;
  std::ofstream out(std::string(folder) + "\\" + name + ".bmp", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(picture.pixels.data()), bytes);
}

// Absolute mouse input is scaled to 65536 steps across the primary screen: x = 40 on a screen 1024
// wide is sent as 2560. SendInput only queues the move, so the cursor may arrive later.
void MoveMouse(POINT to) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(to.x, 65536, GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = MulDiv(to.y, 65536, GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
}

// Searches the top level of the menu only and returns -1 when the command is not there.
int PositionOf(HMENU menu, UINT id) {
  for (int position = 0; position < GetMenuItemCount(menu); ++position) {
    if (GetMenuItemID(menu, position) == id) return position;
  }
  return -1;
}

// What the timer sees while the menu runs its own message loop.
struct Session {
  HMENU menu = nullptr;
  // Counts the timer ticks at which the menu was found on the screen.
  int step = 0;
  RECT buy = {};     // in the menu window's picture
  RECT banner = {};
  Picture plain;
  Picture hovered;
  // Stays false when the menu never appeared, which the test asserts on before using the pictures.
  bool shown = false;
};
// Global because a timer callback receives no pointer of the caller's.
Session g_session;

HWND ShownMenuWindow() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // #32768 is the system's window class for menus. The process check keeps out a menu that
        // another program has open.
        if (std::string(name) == "#32768" && IsWindowVisible(window) && process == GetCurrentProcessId()) {
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// GetMenuItemRect answers in screen coordinates; subtracting the window's corner gives picture
// coordinates. With the window at (400, 120), an item starting at x = 403 starts at 3 in the
// picture.
RECT ItemInPicture(HWND menuWindow, int position) {
  RECT item = {};
  GetMenuItemRect(nullptr, g_session.menu, static_cast<UINT>(position), &item);
  RECT frame = {};
  GetWindowRect(menuWindow, &frame);
  OffsetRect(&item, -frame.left, -frame.top);
  return item;
}

// Steps through the session while TrackPopupMenu blocks the test: wait, photograph and move the
// mouse, wait, photograph and close. Ticks before the menu is visible do not advance the step.
void CALLBACK OnMenuTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND menuWindow = ShownMenuWindow();
  if (!menuWindow) return;  // not painted yet
  g_session.shown = true;
  switch (g_session.step++) {
    case 0:
      break;  // one more tick for the first paint to finish
    case 1: {
      // Taken before the mouse moves, so this picture has no selection.
      g_session.plain = Photograph(menuWindow);
      g_session.buy = ItemInPicture(menuWindow, PositionOf(g_session.menu, kBuyCommand));
      g_session.banner = ItemInPicture(menuWindow, 0);
      RECT onScreen = {};
      GetMenuItemRect(nullptr, g_session.menu, static_cast<UINT>(PositionOf(g_session.menu, kBuyCommand)), &onScreen);
      MoveMouse({(onScreen.left + onScreen.right) / 2, (onScreen.top + onScreen.bottom) / 2});
      break;
    }
    case 2:
      break;  // let the selection be painted
    default:
      g_session.hovered = Photograph(menuWindow);
      // Ends the menu's message loop, so that TrackPopupMenu returns to ShowAndPhotograph. As the
      // default branch it also runs on any later tick.
      EndMenu();
      break;
  }
}

class TrayMenuPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    Settings& settings = TheSettings();
    settings.allow_edit = std::string("1");
    settings.allow_service = std::string("0");
    settings.allow_proxy = std::string("1");
    settings.service_only = std::string("0");
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    // The owner of a popup menu receives the measure and draw messages of its owner-drawn entries,
    // so the program's own procedure paints them here.
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Quenta-GUI-picture-test";
    RegisterClassExA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "OpenVPN", WS_OVERLAPPEDWINDOW, 0, 0, 230, 200, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    TheTable().records[0].config_name = "office";
    TheTable().count = 1;
    // Settings and the one record are in place by now; menus built earlier are dropped so that the
    // new ones reflect them.
    DestroyTrayMenus();
    BuildTrayMenus();
  }

  void TearDown() override {
    // The controller outlives the test, so the flag must not carry over into the next one.
    TheController().FOutOfValidity = false;
    RemoveTrayIcon();
    DestroyTrayMenus();
    // With the default procedure in place, the messages of destroying the window no longer reach
    // MainWindowProc.
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(window_);
    testing::ResetTable();
    TheSettings().hWnd = nullptr;
  }

  // Shows the main menu at (x, 120) with the mouse away from it, photographs it, moves the mouse onto
  // the Buy entry and photographs it again.
  void ShowAndPhotograph(int x) {
    // Each showing starts at step 0 with empty pictures, so a result of the previous case cannot
    // pass for this one.
    g_session = Session{};
    g_session.menu = MainTrayMenu();
    // Well below and to the left of the menu's corner, which is at x = 400 or 700 and y = 120.
    MoveMouse({40, 700});
    // The move is input like any other: let it arrive before the menu looks where the mouse is.
    testing::WaitUntil([] {
      POINT cursor = {};
      GetCursorPos(&cursor);
      // A range rather than the exact point, because scaling the coordinates can shift it by a
      // pixel.
      return cursor.x < 100 && cursor.y > 600;
    }, std::chrono::seconds(2));
    SetForegroundWindow(window_);
    const UINT_PTR timer = SetTimer(window_, 77, 250, &OnMenuTimer);
    // Returns only when the menu closes; OnMenuTimer runs meanwhile, dispatched by the menu's own
    // message loop every 250 ms.
    TrackPopupMenu(g_session.menu, TPM_LEFTALIGN | TPM_TOPALIGN, x, 120, 0, window_, nullptr);
    KillTimer(window_, timer);
    MSG stray;
    while (PeekMessageA(&stray, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {}  // nothing was chosen
  }

  HWND window_ = nullptr;
};

constexpr COLORREF kBand = RGB(16, 42, 84);  // the banner's left edge
constexpr COLORREF kRed = RGB(255, 0, 0);

// Runs the menu inside and outside the validity. The highlight must appear under the mouse both
// times, but the red text stays red where normal text changes to the highlight text colour.
TEST_F(TrayMenuPicture, BuyEntryIsHighlightedUnderTheMouseAndRedOutsideTheValidity) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF menuText = GetSysColor(COLOR_MENUTEXT);
  struct Case {
    bool outOfValidity;
    int x;
    const char* plainName;
    const char* hoveredName;
    COLORREF plainText;
    COLORREF hoveredText;
  };
  const Case cases[] = {
      {false, 400, "menu-normal", "menu-selected", menuText, highlightText},
      {true, 700, "menu-red", "menu-red-selected", kRed, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plainName);
    // Set before the menu is shown, since the entry is painted while it is open.
    TheController().FOutOfValidity = c.outOfValidity;
    ShowAndPhotograph(c.x);
    ASSERT_TRUE(g_session.shown);
    // The second photograph is the last step, so a width above zero shows the session ran to its
    // end and that At() has pixels to read.
    ASSERT_GT(g_session.hovered.width, 0);
    SaveWhenAsked(g_session.plain, c.plainName);
    SaveWhenAsked(g_session.hovered, c.hoveredName);
    const RECT& buy = g_session.buy;
    ASSERT_GT(buy.bottom - buy.top, 0);
    // More than 10 matching pixels are enough to show the text colour without depending on the
    // font's exact shapes.
    EXPECT_GT(g_session.plain.Count(c.plainText, buy), 10);
    EXPECT_EQ(g_session.plain.Count(highlight, buy), 0);
    EXPECT_GT(g_session.hovered.Count(c.hoveredText, buy), 10);
    // A point two pixels in from the lower right corner lies on the entry's background, away from
    // the text.
    EXPECT_EQ(g_session.hovered.At(buy.right - 2, buy.bottom - 2), highlight);
    // The banner tops the menu in its own colours; the mouse never passed over it.
    EXPECT_EQ(g_session.plain.At(g_session.banner.left, g_session.banner.top), kBand);
    EXPECT_EQ(g_session.hovered.At(g_session.banner.left, g_session.banner.top), kBand);
  }
}

}  // namespace
}  // namespace corvix
