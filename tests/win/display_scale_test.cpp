// The windows at 96, 144 and 192 DPI: the status window, the owner-drawn menu entries and the reminder laid
// out for each, as a display of that DPI asks for. The test process itself draws at the system's DPI; a
// window is brought to another one with the message the system sends when it moves to such a display.
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>

#include <string>

#include "dpi.h"
#include "gdi_object.h"
#include "main_window.h"
#include "messages.h"
#include "owner_drawn_entries.h"
#include "reminder_form.h"
#include "shared_icon.h"
#include "resource_ids.h"
#include "status_layout.h"
#include "status_window.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "win_test_support.h"

namespace corvix {
namespace {

constexpr UINT kDpis[] = {96, 144, 192};

RECT ChildRect(HWND parent, int id) {
  RECT area = {};
  GetWindowRect(GetDlgItem(parent, id), &area);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

bool Matches(const RECT& area, const LayoutRect& place) {
  return area.left == place.left && area.top == place.top && area.right == place.right() &&
         area.bottom == place.bottom();
}

std::string Describe(const RECT& area) {
  return std::to_string(area.left) + "," + std::to_string(area.top) + " " + std::to_string(area.right - area.left) +
         " x " + std::to_string(area.bottom - area.top);
}

// Asks a window to move to a display of `dpi`, at `suggested`, as the system does.
void MoveToDpi(HWND window, UINT dpi, const RECT& suggested) {
  RECT place = suggested;
  SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&place));
}

// The window's rectangle grown by dpi / 96, where the system would suggest it.
RECT SuggestedFor(HWND window, UINT dpi) {
  RECT frame = {};
  GetWindowRect(window, &frame);
  return {frame.left, frame.top, frame.left + MulDiv(frame.right - frame.left, static_cast<int>(dpi), 96),
          frame.top + MulDiv(frame.bottom - frame.top, static_cast<int>(dpi), 96)};
}

// `base` with its height scaled from the system's DPI to `dpi`, as text on a display of that DPI is drawn.
win::GdiObject<HFONT> FontAtDpi(HFONT base, UINT dpi) {
  LOGFONTA description = {};
  GetObjectA(base ? static_cast<HGDIOBJ>(base) : GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  description.lfHeight = MulDiv(description.lfHeight, static_cast<int>(dpi), static_cast<int>(win::SystemDpi()));
  description.lfWidth = 0;
  return win::GdiObject<HFONT>(CreateFontIndirectA(&description));
}

struct TextSize {
  int width = 0;
  int height = 0;
};

TextSize MeasureText(HFONT font, const std::string& text) {
  const win::WindowDc dc(nullptr);
  const win::Selection selection(dc.get(), font);
  SIZE extent = {};
  GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc.get(), &metrics);
  return {extent.cx, static_cast<int>(metrics.tmHeight)};
}

class StatusWindowScale : public ::testing::TestWithParam<UINT> {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
    window_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_STATUS), nullptr, StatusDialogProc, 0);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    testing::ResetTable();
  }

  HWND window_ = nullptr;
};

// No control is cut: every button holds its text with room around it, the state line is as tall as its
// font, and the controls sit where the layout puts them at that DPI, at the window's size and at its
// smallest.
TEST_P(StatusWindowScale, EveryControlHoldsItsTextAtTheWindowsDpi) {
  const UINT dpi = GetParam();
  // Small enough that twice its size still fits the screen, which bounds a window's size.
  SetWindowPos(window_, nullptr, 20, 20, 440, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT suggested = SuggestedFor(window_, dpi);
  if (dpi != win::SystemDpi()) MoveToDpi(window_, dpi, suggested);
  RECT frame = {};
  GetWindowRect(window_, &frame);
  EXPECT_EQ(Describe(frame), Describe(suggested)) << "the window takes the suggested place";

  const win::GdiObject<HFONT> font = FontAtDpi(reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0)), dpi);
  const struct {
    int id;
    std::string text;
  } buttons[] = {{IDC_DISCONNECT, "Disconnect"}, {IDC_RECONNECT, "Reconnect"}, {IDC_HIDE, "Hide"}};
  const TextSize state = MeasureText(font.get(), LoadMessageText(1241));
  RECT client = {};
  GetClientRect(window_, &client);
  // As the user may make it: the smallest the window allows, and a wide one.
  MINMAXINFO limits = {};
  SendMessageA(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const ClientSize minimum = MinimumStatusClientSize(dpi);
  const LONG frameWidth = (frame.right - frame.left) - client.right;
  const LONG frameHeight = (frame.bottom - frame.top) - client.bottom;
  EXPECT_EQ(limits.ptMinTrackSize.x, minimum.width + frameWidth);
  EXPECT_EQ(limits.ptMinTrackSize.y, minimum.height + frameHeight);

  for (const SIZE size : {SIZE{frame.right - frame.left, frame.bottom - frame.top},
                          SIZE{limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}}) {
    SCOPED_TRACE(::testing::Message() << "window " << size.cx << " x " << size.cy);
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(window_, &client);
    const StatusLayout layout = LayOutStatusWindow(client.right, client.bottom, dpi);
    EXPECT_TRUE(Matches(ChildRect(window_, IDC_LOG), layout.log)) << Describe(ChildRect(window_, IDC_LOG));
    const RECT stateLine = ChildRect(window_, IDC_STATE_LINE);
    EXPECT_TRUE(Matches(stateLine, layout.stateLine)) << Describe(stateLine);
    EXPECT_GE(stateLine.bottom - stateLine.top, state.height);
    EXPECT_GE(stateLine.right - stateLine.left, state.width);
    for (const auto& button : buttons) {
      const RECT area = ChildRect(window_, button.id);
      const TextSize text = MeasureText(font.get(), button.text);
      EXPECT_GE(area.right - area.left, text.width + 2 * win::Scale(8, dpi)) << button.text << " " << Describe(area);
      EXPECT_GE(area.bottom - area.top, text.height + 2 * win::Scale(3, dpi)) << button.text << " " << Describe(area);
      EXPECT_LE(area.right, client.right) << button.text;
      EXPECT_LE(area.bottom, client.bottom) << button.text;
    }
    EXPECT_GT(ChildRect(window_, IDC_HIDE).left, ChildRect(window_, IDC_RECONNECT).right);
  }

  // The log's 5 points, at the window's DPI whatever DPI the rich edit renders at.
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  SendMessageA(GetDlgItem(window_, IDC_LOG), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(MulDiv(format.yHeight, static_cast<int>(win::SystemDpi()), static_cast<int>(dpi)), 100);
}

LONG FontHeight(HFONT font) {
  LOGFONTA description = {};
  GetObjectA(font, sizeof description, &description);
  return description.lfHeight;
}
LONG FontHeight(HWND window) { return FontHeight(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0))); }

// Every control but the log (which keeps its own 5 points) takes the dialog's font made for the new DPI,
// from the system's DPI and from another display's, and the dialog's own one again back at the first.
TEST_P(StatusWindowScale, EveryControlTakesTheDialogsFontMadeForTheNewDpi) {
  const UINT dpi = GetParam();
  const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
  ASSERT_NE(dialogFont, nullptr);
  const UINT other = dpi == 144 ? 192 : 144;
  SetWindowPos(window_, nullptr, 20, 20, 440, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  for (const UINT step : {dpi, other, dpi, win::SystemDpi()}) {
    SCOPED_TRACE(::testing::Message() << "at " << step << " DPI");
    MoveToDpi(window_, step, SuggestedFor(window_, step));
    const win::GdiObject<HFONT> expected = FontAtDpi(dialogFont, step);
    int controls = 0;
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(child) == IDC_LOG) continue;
      ++controls;
      EXPECT_EQ(FontHeight(child), FontHeight(expected.get())) << "control " << GetDlgCtrlID(child);
      if (step == win::SystemDpi()) {
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)), dialogFont);
      }
    }
    EXPECT_EQ(controls, 7) << "the state line, three buttons, the traffic line, the graph and the index";
  }
}

INSTANTIATE_TEST_SUITE_P(Dpi, StatusWindowScale, ::testing::ValuesIn(kDpis));

// The owner-drawn entries measure at the DPI of the display the menu opens on: the banner at the picture's
// size scaled, the Buy entry at its text in the menu font made for that DPI.
class OwnerDrawnScale : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Quenta-GUI-display-scale-test";
    RegisterClassExA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "OpenVPN", WS_OVERLAPPEDWINDOW, 0, 0, 230, 200, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    RemoveTrayIcon();
    DestroyTrayMenus();
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(window_);
    testing::ResetTable();
    TheSettings().hWnd = nullptr;
  }

  MEASUREITEMSTRUCT Measure(unsigned id, UINT dpi) const {
    MEASUREITEMSTRUCT item = {};
    item.CtlType = ODT_MENU;
    item.itemID = id;
    item.itemData = OwnerDrawnItemData(id);
    EXPECT_TRUE(MeasureOwnerDrawnEntry(window_, item, dpi));
    return item;
  }

  HWND window_ = nullptr;
};

TEST_F(OwnerDrawnScale, EntriesMeasureAtTheMenusDpi) {
  const MEASUREITEMSTRUCT banner96 = Measure(kBannerCommand, 96);
  const MEASUREITEMSTRUCT buy96 = Measure(kBuyCommand, 96);
  EXPECT_EQ(banner96.itemWidth, 115u);
  EXPECT_EQ(banner96.itemHeight, 21u);
  for (const UINT dpi : kDpis) {
    SCOPED_TRACE(dpi);
    const MEASUREITEMSTRUCT banner = Measure(kBannerCommand, dpi);
    EXPECT_EQ(banner.itemWidth, static_cast<UINT>(win::Scale(115, dpi)));
    EXPECT_EQ(banner.itemHeight, static_cast<UINT>(win::Scale(21, dpi)));

    const MEASUREITEMSTRUCT buy = Measure(kBuyCommand, dpi);
    const win::GdiObject<HFONT> font(CreateMenuFont(false, dpi));
    const TextSize text = MeasureText(font.get(), BuyEntryData().text);
    EXPECT_EQ(buy.itemWidth, static_cast<UINT>(text.width + win::Scale(4, dpi)));
    EXPECT_GE(buy.itemHeight, static_cast<UINT>(text.height + win::Scale(4, dpi)));
    // Grown with the display, as far as the font's sizes allow.
    const double ratio = dpi / 96.0;
    EXPECT_GE(buy.itemHeight, 0.8 * ratio * buy96.itemHeight);
    EXPECT_LE(buy.itemHeight, 1.25 * ratio * buy96.itemHeight);
    EXPECT_GE(buy.itemWidth, 0.8 * ratio * buy96.itemWidth);
    EXPECT_LE(buy.itemWidth, 1.25 * ratio * buy96.itemWidth);
  }
}

HWND ReminderWindow() { return FindWindowA(kReminderWindowClass, kReminderCaption); }

RECT WorkArea(HWND window) { return win::WorkAreaOf(window); }

// The reminder is the banner's 726 x 90 at the display's DPI, its date label and font with it, unless that
// would not fit the screen: then it is as large as fits.
TEST(ReminderScale, FormLabelAndFontFollowTheDisplaysDpi) {
  testing::ResetSettings();
  ShowReminderForm("Expiration date: 10.01.2030 12:00:00");
  const HWND reminder = ReminderWindow();
  ASSERT_NE(reminder, nullptr);
  for (const UINT dpi : kDpis) {
    SCOPED_TRACE(dpi);
    MoveToDpi(reminder, dpi, SuggestedFor(reminder, dpi));
    RECT client = {};
    GetClientRect(reminder, &client);
    RECT frame = {};
    GetWindowRect(reminder, &frame);
    const RECT work = WorkArea(reminder);
    const int wantedWidth = win::Scale(726, dpi);
    const LONG frameWidth = (frame.right - frame.left) - client.right;
    if (wantedWidth + frameWidth <= work.right - work.left) {
      EXPECT_EQ(client.right, wantedWidth);
      EXPECT_EQ(client.bottom, win::Scale(90, dpi));
    } else {
      EXPECT_GE(frame.left, work.left);
      EXPECT_LE(frame.right, work.right);
      EXPECT_GE(client.right, wantedWidth * 3 / 4) << "shrunk no more than needed";
      EXPECT_NEAR(client.bottom * 726.0 / client.right, 90.0, 1.0) << "the banner keeps its proportions";
    }
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.bottom, work.bottom);
    // The label and its font grow with the form.
    const double scale = client.right / 726.0;
    const HWND label = GetDlgItem(reminder, IDC_REMINDER_DATE);
    const RECT labelArea = ChildRect(reminder, IDC_REMINDER_DATE);
    EXPECT_NEAR(labelArea.left, 416 * scale, 1.0);
    EXPECT_NEAR(labelArea.top, 32 * scale, 1.0);
    EXPECT_GE(labelArea.right - labelArea.left, static_cast<LONG>(169 * scale) - 1);
    EXPECT_LE(labelArea.right, client.right);
    LOGFONTA font = {};
    ASSERT_NE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
    EXPECT_NEAR(-font.lfHeight, 13 * scale, 1.0);
    char text[100] = {};
    GetWindowTextA(label, text, sizeof text);
    const TextSize written = MeasureText(reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), text);
    EXPECT_GE(labelArea.right - labelArea.left, written.width) << text;
    EXPECT_GE(labelArea.bottom - labelArea.top, written.height) << text;
  }
  DestroyWindow(reminder);
  EXPECT_EQ(ReminderWindow(), nullptr);
}

// Each icon has an image of its own for the small and large sizes of every common scale, so that none is a
// 96-DPI image stretched.
TEST(IconScale, EveryIconHasAnImageForTheSizesOfEachScale) {
  const HMODULE module = GetModuleHandleA(nullptr);
  for (const int iconId : {IDI_PROGRAM, IDI_CONNECTED, IDI_CONNECTING, IDI_DISCONNECTED}) {
    const HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(iconId), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr) << iconId;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr) << iconId;
    for (const UINT dpi : {96u, 120u, 144u, 192u}) {
      for (const int metric : {SM_CXSMICON, SM_CXICON}) {
        const int size = win::SystemMetricForDpi(metric, dpi);
        EXPECT_EQ(size, win::Scale(metric == SM_CXSMICON ? 16 : 32, dpi)) << "at " << dpi;
        const int imageId = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        const HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(imageId), MAKEINTRESOURCEA(3));  // RT_ICON
        ASSERT_NE(image, nullptr) << iconId << " at " << size;
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biWidth, size) << "icon " << iconId << " has no " << size << "-pixel image";
        const HICON loaded = win::LoadSharedIcon(module, iconId, size);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(loaded, &info));
        BITMAP mask = {};
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, size);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
      }
    }
  }
}

}  // namespace
}  // namespace corvix
