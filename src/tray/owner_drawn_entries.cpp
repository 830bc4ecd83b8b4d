#include "owner_drawn_entries.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "controller.h"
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

bool OnMeasureItem(HWND window, MEASUREITEMSTRUCT& item) {
  if (item.CtlType != ODT_MENU) return false;
  if (item.itemID == kBannerCommand) {
    // The picture at its own size; the menu then stretches it over its whole width.
    item.itemWidth = kBannerWidth;
    item.itemHeight = kBannerDrawnHeight;
    return true;
  }
  if (!IsBuyEntry(item.itemData)) return false;
  const auto& entry = *reinterpret_cast<const OwnerDrawItemData*>(item.itemData);
  win::WindowDc dc(window);
  if (!dc) return false;
  win::Selection font(dc.get(), entry.font.get());
  SIZE size = {};
  GetTextExtentPoint32A(dc.get(), entry.text.c_str(), static_cast<int>(entry.text.size()), &size);
  item.itemWidth = static_cast<UINT>(size.cx + kBuyPadding);
  item.itemHeight = static_cast<UINT>(size.cy + kBuyPadding);
  return true;
}

void DrawBuyEntry(const DRAWITEMSTRUCT& item, const OwnerDrawItemData& entry) {
  const EntryColours colours = BuyEntryColours((item.itemState & ODS_SELECTED) != 0,
                                               TheController().FOutOfValidity.load(), g_colours);
  win::SavedColours saved(item.hDC);
  if (colours.text) SetTextColor(item.hDC, *colours.text);
  if (colours.background) SetBkColor(item.hDC, *colours.background);
  win::Selection font(item.hDC, entry.font.get());
  RECT area = item.rcItem;
  ExtTextOutA(item.hDC, area.left + GetSystemMetrics(SM_CXMENUCHECK), area.top, ETO_OPAQUE, &area,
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

HFONT CreateMenuFont(bool normalWeight) {
  LOGFONTA description = {};
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof description, &description);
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
  StretchBlt(item.hDC, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.get(), 0, 0,
             kBannerWidth, kBannerDrawnHeight, BannerDrawnInverted(item.itemState) ? NOTSRCCOPY : SRCCOPY);
}

bool OwnerDrawHandler(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return false;
    case WM_DESTROY:
      g_buyEntry.font.reset();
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
