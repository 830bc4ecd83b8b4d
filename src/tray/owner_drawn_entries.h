#pragma once
// The two entries of the tray menu that the program draws itself: the banner at the top (command 900)
// and the bold "Buy" entry (command 224), whose text turns red while the certificate is outside its
// validity.
#include <windows.h>

#include <map>
#include <string>

#include "gdi_object.h"
#include "owner_drawn_rules.h"

namespace corvix {

inline constexpr unsigned kBannerCommand = 900;
inline constexpr unsigned kBuyCommand = 224;

// The Buy entry's item data: one record for the whole run, shared by every rebuild of the menus.
struct OwnerDrawItemData {
  win::GdiObject<HFONT> font;  // at the system's DPI
  std::string text;
  // The same font for displays of other DPIs, made when a menu first opens on one (main thread).
  std::map<UINT, win::GdiObject<HFONT>> fontsByDpi;

  HFONT FontFor(UINT dpi);
};

// Acts on WM_CREATE, WM_DESTROY, WM_MEASUREITEM and WM_DRAWITEM of the main window; true when it
// measured or drew one of its entries. The main window goes on with its own handling of every message.
bool OwnerDrawHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The menu font: the stock fixed-pitch font's description with "MS Sans Serif", bold unless
// `normalWeight`. The caller owns the font.
HFONT CreateMenuFont(bool normalWeight);
// The same for a display of `dpi`: the stock font's height is taken as a figure at 96 DPI.
HFONT CreateMenuFont(bool normalWeight, UINT dpi);

// The size of an owner-drawn entry on a menu shown at `dpi`; false when the item is not one of them.
bool MeasureOwnerDrawnEntry(HWND window, MEASUREITEMSTRUCT& item, UINT dpi);

// Paints the banner when the item is `command`.
void DrawBanner(const DRAWITEMSTRUCT& item, UINT command);

// What an owner-drawn entry carries as item data when it is appended to a menu.
ULONG_PTR OwnerDrawnItemData(unsigned command);

// The record and colours the handler prepared at the main window's creation.
const OwnerDrawItemData& BuyEntryData();
const MenuColours& OwnerDrawnMenuColours();

}  // namespace corvix
