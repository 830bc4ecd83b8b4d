#include "owner_drawn_entries.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "controller.h"
#include "dpi.h"
#include "globals.h"
#include "resource_ids.h"
#include "tray_menus.h"

namespace corvix {

namespace {

static_assert(kItemSelected == ODS_SELECTED && kItemNoAccelerator == ODS_NOACCEL &&
              kItemNoFocusRectangle == ODS_NOFOCUSRECT);

constexpr int kBannerWidth = 115;
constexpr int kBannerDrawnHeight = 21;  // the picture's last row is not shown
constexpr int kBuyPadding = 4;
constexpr unsigned kAutoRoutingCommand = 226;

OwnerDrawItemData g_buyEntry;
MenuColours g_colours;

void OnCreate() {
  g_buyEntry.text = " Buy CorVIX";
  g_buyEntry.font.reset(CreateMenuFont(false));
  g_colours.selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  g_colours.selectedBackground = GetSysColor(COLOR_HIGHLIGHT);
}

HINSTANCE ProgramModule() {
  void* module = TheSettings().hInstance;
  return module ? static_cast<HINSTANCE>(module) : GetModuleHandleA(nullptr);
}

bool IsBuyEntry(ULONG_PTR itemData) { return itemData == reinterpret_cast<ULONG_PTR>(&g_buyEntry); }

// The menu opens at the mouse (the tray icon or the keyboard's place) and takes the DPI of that monitor.
bool OnMeasureItem(HWND window, MEASUREITEMSTRUCT& item) {
  POINT cursor = {};
  GetCursorPos(&cursor);
  return MeasureOwnerDrawnEntry(window, item, win::MonitorDpiAt(cursor));
}

// The DPI of the menu window that paints: the one its entries were measured at.
UINT PaintDpi(HDC dc) { return win::WindowDpi(WindowFromDC(dc)); }

void DrawBuyEntry(const DRAWITEMSTRUCT& item, OwnerDrawItemData& entry) {
  const UINT dpi = PaintDpi(item.hDC);
  const EntryColours colours = BuyEntryColours((item.itemState & ODS_SELECTED) != 0,
                                               TheController().FOutOfValidity.load(), g_colours);
  win::SavedColours saved(item.hDC);
  if (colours.text) SetTextColor(item.hDC, *colours.text);
  if (colours.background) SetBkColor(item.hDC, *colours.background);
  win::Selection font(item.hDC, entry.FontFor(dpi));
  RECT area = item.rcItem;
  ExtTextOutA(item.hDC, area.left + win::SystemMetricForDpi(SM_CXMENUCHECK, dpi), area.top, ETO_OPAQUE, &area,
              entry.text.c_str(), static_cast<UINT>(entry.text.size()), nullptr);
}

bool OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_MENU) return false;
  // Painting an entry means the menu is being shown: bring "Auto Routing" in line with the switch, which
  // the menu itself does not store.
  if (HMENU menu = MainTrayMenu()) {
    CheckMenuItem(menu, kAutoRoutingCommand,
                  MF_BYCOMMAND | (TheController().GetAutoRouting() ? MF_CHECKED : MF_UNCHECKED));
  }
  if (item.itemID == kBannerCommand) {
    DrawBanner(item, kBannerCommand);
    return true;
  }
  if (!IsBuyEntry(item.itemData)) return false;
  DrawBuyEntry(item, g_buyEntry);
  return true;
}

}  // namespace

HFONT OwnerDrawItemData::FontFor(UINT dpi) {
  if (dpi == win::SystemDpi() || !font) return font.get();
  win::GdiObject<HFONT>& scaled = fontsByDpi[dpi];
  if (!scaled) scaled.reset(CreateMenuFont(false, dpi));
  return scaled ? scaled.get() : font.get();
}

HFONT CreateMenuFont(bool normalWeight) { return CreateMenuFont(normalWeight, win::SystemDpi()); }

HFONT CreateMenuFont(bool normalWeight, UINT dpi) {
  LOGFONTA description = {};
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof description, &description);
  // The stock font keeps its 96-DPI size whatever the display (under Wine, and at the scales Windows has no
  // raster fonts for): its height is a 96-DPI figure like the others.
  description.lfHeight = win::Scale(description.lfHeight, dpi);
  description.lfWidth = win::Scale(description.lfWidth, dpi);
  const std::string face = "MS Sans Serif";
  std::fill(std::begin(description.lfFaceName), std::end(description.lfFaceName), '\0');
  face.copy(description.lfFaceName, LF_FACESIZE - 1);
  description.lfWeight = normalWeight ? FW_NORMAL : FW_BOLD;
  return CreateFontIndirectA(&description);
}

void DrawBanner(const DRAWITEMSTRUCT& item, UINT command) {
  if (item.itemID != command) return;
  win::GdiObject<HBITMAP> picture(static_cast<HBITMAP>(
      LoadImageA(ProgramModule(), MAKEINTRESOURCEA(IDB_BANNER), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
  win::MemoryDc memory(item.hDC);
  if (!picture || !memory) return;
  win::Selection selection(memory.get(), picture.get());
  const RECT& area = item.rcItem;
  // Grown for a display's scale (taller than the picture), it is stretched smoothly rather than by doubling
  // pixels; at its own height only the menu's width stretches it, as it always has.
  const bool scaled = area.bottom - area.top != kBannerDrawnHeight;
  const int previousMode = scaled ? SetStretchBltMode(item.hDC, HALFTONE) : 0;
  POINT previousOrigin = {};
  if (scaled) SetBrushOrgEx(item.hDC, 0, 0, &previousOrigin);
  StretchBlt(item.hDC, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.get(), 0, 0,
             kBannerWidth, kBannerDrawnHeight, BannerDrawnInverted(item.itemState) ? NOTSRCCOPY : SRCCOPY);
  if (scaled) SetBrushOrgEx(item.hDC, previousOrigin.x, previousOrigin.y, nullptr);
  if (previousMode != 0) SetStretchBltMode(item.hDC, previousMode);
}

bool MeasureOwnerDrawnEntry(HWND window, MEASUREITEMSTRUCT& item, UINT dpi) {
  if (item.CtlType != ODT_MENU) return false;
  if (item.itemID == kBannerCommand) {
    // The picture at its own size; the menu then stretches it over its whole width.
    item.itemWidth = static_cast<UINT>(win::Scale(kBannerWidth, dpi));
    item.itemHeight = static_cast<UINT>(win::Scale(kBannerDrawnHeight, dpi));
    return true;
  }
  if (!IsBuyEntry(item.itemData)) return false;
  auto& entry = *reinterpret_cast<OwnerDrawItemData*>(item.itemData);
  win::WindowDc dc(window);
  if (!dc) return false;
  win::Selection font(dc.get(), entry.FontFor(dpi));
  SIZE size = {};
  GetTextExtentPoint32A(dc.get(), entry.text.c_str(), static_cast<int>(entry.text.size()), &size);
  item.itemWidth = static_cast<UINT>(size.cx + win::Scale(kBuyPadding, dpi));
  item.itemHeight = static_cast<UINT>(size.cy + win::Scale(kBuyPadding, dpi));
  return true;
}

bool OwnerDrawHandler(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return false;
    case WM_DESTROY:
      g_buyEntry.font.reset();
      g_buyEntry.fontsByDpi.clear();
      return false;
    case WM_MEASUREITEM:
      return OnMeasureItem(window, *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    case WM_DRAWITEM:
      return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    default:
      return false;
  }
}

ULONG_PTR OwnerDrawnItemData(unsigned command) {
  return command == kBuyCommand ? reinterpret_cast<ULONG_PTR>(&g_buyEntry) : 0;
}

const OwnerDrawItemData& BuyEntryData() { return g_buyEntry; }
const MenuColours& OwnerDrawnMenuColours() { return g_colours; }

}  // namespace corvix
