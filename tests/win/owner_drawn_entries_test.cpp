/*
 * Checks the two tray menu entries that the program paints itself, the banner and the buy entry.
 * The fixture creates a window with MainWindowProc and sends it WM_MEASUREITEM and WM_DRAWITEM, as
 * the system does for a menu; sizes come back in the message's structure, and painting lands on a
 * Canvas whose pixels the tests read. Other tests look at the built menu itself and at the
 * auto-routing check mark that painting refreshes. The controller, the settings and the connection
 * table are global, so the fixture puts them back around each test.
 */
#include "owner_drawn_entries.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controller.h"
#include "main_window.h"
#include "tray_icon.h"
#include "tray_menus.h"
#include "win_test_support.h"

namespace corvix {
namespace {

constexpr int kWidth = 230;
constexpr int kHeight = 24;

// A 32-bit top-down picture with a device context to draw the entries into and read back.
class Canvas {
 public:
  Canvas() : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // The negative height puts the top row first in memory, which lets Pixel find a point at y *
    // kWidth + x. At 32 bits a pixel the rows need no padding.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const std::uint32_t*>(bits);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    // A bitmap cannot be deleted properly while it is selected into a context, so the original one
    // goes back first.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }

  COLORREF Pixel(int x, int y) const {
    // GDI may hold drawing calls back in a batch; without the flush, reading the memory directly
    // could miss the latest ones.
    GdiFlush();
    const std::uint32_t bgr = bits_[y * kWidth + x];
    // The picture keeps red in the high byte and COLORREF keeps it in the low one. RGB(16, 42, 84)
    // is stored as 0x00102A54 and returned as 0x00542A10.
    return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
  }

  // How many pixels of the area left of `right` have `colour`.
  int Count(COLORREF colour, int left = 0, int right = kWidth) const {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = left; x < right; ++x) count += Pixel(x, y) == colour;
    }
    return count;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  // Points into the memory of bitmap_, so it is valid only until that is deleted.
  const std::uint32_t* bits_ = nullptr;
};

// The program's main window procedure on a window of its own (as in the main window's tests), so that
// the measure and draw messages take the program's own way to the entries.
class OwnerDrawnEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
    TheController().FOutOfValidity = false;
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Quenta-GUI-owner-drawn-test";
    // The class stays registered after a test. In a later test of the same process this call
    // fails, and the window is made from the class that is already there.
    RegisterClassExA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "OpenVPN", WS_OVERLAPPEDWINDOW, 0, 0, 230, 200, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    TheController().FOutOfValidity = false;
    TheController().SetAutoRouting(true);
    RemoveTrayIcon();
    DestroyTrayMenus();
    // From here on the window's messages, WM_DESTROY among them, go to the default procedure, so
    // destroying it does not run the program's own handling.
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(window_);
    testing::ResetTable();
    TheSettings().hWnd = nullptr;
  }

  // Sends the request and returns the structure as the window left it. The 7 by 7 put in
  // beforehand is a mark: if it comes back, nobody measured the item.
  MEASUREITEMSTRUCT Measure(unsigned id, ULONG_PTR data, UINT type = ODT_MENU) const {
    MEASUREITEMSTRUCT item = {};
    item.CtlType = type;
    item.itemID = id;
    item.itemData = data;
    item.itemWidth = 7;
    item.itemHeight = 7;
    SendMessageA(window_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item));
    return item;
  }

  void Draw(const Canvas& canvas, unsigned id, UINT state) const {
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_MENU;
    item.itemID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    // For a menu item this field carries the menu's handle, not a window's.
    item.hwndItem = reinterpret_cast<HWND>(MainTrayMenu());
    item.hDC = canvas.dc();
    item.rcItem = {0, 0, kWidth, kBannerDrawnRows};
    // The banner gets a rectangle of 21 rows and the buy entry the full 24, which lets its test
    // look at the canvas's last corner.
    if (id == kBuyCommand) item.rcItem.bottom = kHeight;
    item.itemData = OwnerDrawnItemData(id);
    SendMessageA(window_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  }

  static constexpr int kBannerDrawnRows = 21;
  HWND window_ = nullptr;
};

// Set on the context before the buy entry is drawn. They stand in for the colours a menu would
// bring, and are unusual enough to recognise in the picture and when the context is asked for them
// afterwards.
constexpr COLORREF kMenuText = RGB(1, 2, 3);
constexpr COLORREF kMenuBackground = RGB(200, 201, 202);

TEST_F(OwnerDrawnEntries, BuyEntryIsABoldRecordSharedByEveryMenu) {
  const OwnerDrawItemData& entry = BuyEntryData();
  EXPECT_EQ(entry.text, " Buy CorVIX");
  LOGFONTA font = {};
  ASSERT_NE(GetObjectA(entry.font.get(), sizeof font, &font), 0);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  // The item data is the address of the shared record itself, so the record must outlive every
  // menu that carries it. The banner has no record and carries 0.
  EXPECT_EQ(OwnerDrawnItemData(kBuyCommand), reinterpret_cast<ULONG_PTR>(&entry));
  EXPECT_EQ(OwnerDrawnItemData(kBannerCommand), 0u);

  const win::GdiObject<HFONT> normal(CreateMenuFont(true));
  ASSERT_NE(GetObjectA(normal.get(), sizeof font, &font), 0);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
}

TEST_F(OwnerDrawnEntries, TheTrayMenuCarriesBothEntriesAsOwnerDrawn) {
  // Built once with an empty table and once with one connection. The old menus are destroyed
  // first, so the second turn looks at newly built ones.
  for (int count : {0, 1}) {
    SCOPED_TRACE(count);
    TheTable().records[0].config_name = "office";
    TheTable().count = count;
    DestroyTrayMenus();
    BuildTrayMenus();
    struct Case {
      unsigned id;
      ULONG_PTR data;
    };
    for (const Case& c : {Case{kBannerCommand, 0}, Case{kBuyCommand, OwnerDrawnItemData(kBuyCommand)}}) {
      MENUITEMINFOA info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_DATA;
      ASSERT_TRUE(GetMenuItemInfoA(MainTrayMenu(), c.id, FALSE, &info)) << c.id;
      EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << c.id;
      EXPECT_EQ(info.dwItemData, c.data) << c.id;
    }
    MENUITEMINFOA first = {};
    first.cbSize = sizeof first;
    first.fMask = MIIM_ID;
    // TRUE asks by position, unlike the lookups by command above: the banner must be the very
    // first item.
    ASSERT_TRUE(GetMenuItemInfoA(MainTrayMenu(), 0, TRUE, &first));
    EXPECT_EQ(first.wID, kBannerCommand);
  }
}

TEST_F(OwnerDrawnEntries, MeasuresTheBuyTextWithItsFontAndTheBannerAtThePicturesDrawnSize) {
  SIZE text = {};
  {
    // Measures the label with the entry's own font for comparison; the entry must ask for 4 more
    // than this in each direction.
    const win::WindowDc dc(window_);
    const win::Selection font(dc.get(), BuyEntryData().font.get());
    const std::string& label = BuyEntryData().text;
    GetTextExtentPoint32A(dc.get(), label.c_str(), static_cast<int>(label.size()), &text);
  }
  ASSERT_GT(text.cx, 0);
  struct Case {
    unsigned id;
    ULONG_PTR data;
    UINT type;
    UINT width;
    UINT height;
  };
  const Case cases[] = {
      {kBuyCommand, OwnerDrawnItemData(kBuyCommand), ODT_MENU, static_cast<UINT>(text.cx + 4),
       static_cast<UINT>(text.cy + 4)},
      {kBannerCommand, 0, ODT_MENU, 115, 21},
      {kBuyCommand, OwnerDrawnItemData(kBuyCommand), ODT_BUTTON, 7, 7},  // not a menu's: left alone
      {300, 0, ODT_MENU, 7, 7},
  };
  for (const Case& c : cases) {
    const MEASUREITEMSTRUCT item = Measure(c.id, c.data, c.type);
    EXPECT_EQ(item.itemWidth, c.width) << c.id << " type " << c.type;
    EXPECT_EQ(item.itemHeight, c.height) << c.id << " type " << c.type;
  }
}

// Being out of validity changes only the text colour: red wins over the highlight text, while the
// background still follows the selection.
TEST_F(OwnerDrawnEntries, BuyTextTakesTheSelectionColoursAndTurnsRedOutsideTheValidity) {
  const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF red = RGB(255, 0, 0);
  struct Case {
    UINT state;
    bool outOfValidity;
    COLORREF text;
    COLORREF background;
  };
  const Case cases[] = {
      {0, false, kMenuText, kMenuBackground},
      {ODS_SELECTED, false, highlightText, highlight},
      {0, true, red, kMenuBackground},
      {ODS_SELECTED, true, red, highlight},
      {ODS_SELECTED | ODS_NOACCEL, true, red, highlight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << ", out of validity " << c.outOfValidity);
    TheController().FOutOfValidity = c.outOfValidity;
    Canvas canvas;
    SetTextColor(canvas.dc(), kMenuText);
    SetBkColor(canvas.dc(), kMenuBackground);
    Draw(canvas, kBuyCommand, c.state);
    // The whole item is filled, text or not: its far corner shows the background.
    EXPECT_EQ(canvas.Pixel(kWidth - 1, kHeight - 1), c.background);
    EXPECT_EQ(canvas.Pixel(0, 0), c.background);
    // Only exact matches count, so blended edge pixels are left out; the low bound avoids
    // depending on the exact shape of the letters.
    EXPECT_GT(canvas.Count(c.text), 10);
    // The text starts after the room of a check mark.
    EXPECT_EQ(canvas.Count(c.text, 0, GetSystemMetrics(SM_CXMENUCHECK)), 0);
    // The menu's colours are back for the entries drawn next.
    EXPECT_EQ(GetTextColor(canvas.dc()), kMenuText);
    EXPECT_EQ(GetBkColor(canvas.dc()), kMenuBackground);
  }
}

TEST_F(OwnerDrawnEntries, BannerShowsTheTopOfThePictureStretchedAndInvertedWhenSelected) {
  const COLORREF band = RGB(16, 42, 84);       // the picture's top-left corner
  const COLORREF accent = RGB(235, 190, 20);   // its 21st row, the last one drawn
  // Flips the three colour bytes and leaves the top one at zero: RGB(16, 42, 84) becomes RGB(239,
  // 213, 171).
  const auto invert = [](COLORREF colour) { return colour ^ 0x00FFFFFFu; };
  struct Case {
    UINT state;
    bool inverted;
  };
  const Case cases[] = {
      {0, false},
      {ODS_SELECTED, true},
      {ODS_SELECTED | ODS_NOACCEL, true},  // keyboard cues hidden: still shown as selected
      {ODS_SELECTED | ODS_GRAYED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state);
    Canvas canvas;
    Draw(canvas, kBannerCommand, c.state);
    EXPECT_EQ(canvas.Pixel(0, 0), c.inverted ? invert(band) : band);
    // Row 20 is the 21st and last one drawn. The banner measures 115 wide but is drawn into 230,
    // so finding the accent at x = 229 shows that the picture was stretched to the full width.
    EXPECT_EQ(canvas.Pixel(kWidth - 1, kBannerDrawnRows - 1), c.inverted ? invert(accent) : accent);
    EXPECT_EQ(canvas.Pixel(kWidth / 2, kBannerDrawnRows - 1), c.inverted ? invert(accent) : accent);
  }
}

TEST_F(OwnerDrawnEntries, PaintingAnEntryBringsTheAutoRoutingMarkInLineWithTheSwitch) {
  BuildTrayMenus();
  for (const bool on : {false, true, false}) {
    for (const unsigned id : {kBannerCommand, kBuyCommand}) {
      SCOPED_TRACE(::testing::Message() << "routing " << on << ", painted " << id);
      TheController().SetAutoRouting(on);
      // Sets the opposite of the right mark after the switch has changed, so that only the
      // painting that follows can have corrected it. Each entry has to do this alone, in both
      // directions.
      CheckMenuItem(MainTrayMenu(), 226, MF_BYCOMMAND | (on ? MF_UNCHECKED : MF_CHECKED));  // stale
      Canvas canvas;
      Draw(canvas, id, 0);
      EXPECT_EQ((GetMenuState(MainTrayMenu(), 226, MF_BYCOMMAND) & MF_CHECKED) != 0, on);
    }
  }
}

}  // namespace
}  // namespace corvix
