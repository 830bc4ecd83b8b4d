#pragma once
// How the tray menu's two hand-drawn entries look: the colours of the Buy entry and whether the banner is
// drawn inverted.
#include <cstdint>
#include <optional>

namespace corvix {

// Colours as 0x00BBGGRR, the layout of a Windows COLORREF.
using ColourValue = std::uint32_t;

constexpr ColourValue ColourFromRgb(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}

inline constexpr ColourValue kWarningTextColour = ColourFromRgb(255, 0, 0);

// The system's selection colours, read once when the main window is created.
struct MenuColours {
  ColourValue selectedText = 0;
  ColourValue selectedBackground = 0;
};

// The colours the Buy entry sets on the menu's device context; an empty one keeps the menu's own.
struct EntryColours {
  std::optional<ColourValue> text;
  std::optional<ColourValue> background;
};

// Selected: the selection colours. Out of validity: red text, on whichever background applies.
EntryColours BuyEntryColours(bool selected, bool outOfValidity, const MenuColours& colours);

// Bits of a drawn item's state, as the system passes them (ODS_*).
inline constexpr unsigned kItemSelected = 0x0001;
inline constexpr unsigned kItemNoAccelerator = 0x0100;
inline constexpr unsigned kItemNoFocusRectangle = 0x0200;

// The banner shows the selection by inverting its colours. Whether the system currently hides keyboard
// cues says nothing about the selection, so those bits are not looked at; a greyed or otherwise
// marked banner is drawn plain.
bool BannerDrawnInverted(unsigned itemState);

}  // namespace corvix
