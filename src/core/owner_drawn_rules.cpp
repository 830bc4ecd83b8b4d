/*
 * Turns an entry's state into drawing choices, leaving colours unset where nothing overrides them.
 */
#include "owner_drawn_rules.h"

namespace corvix {

EntryColours BuyEntryColours(bool selected, bool outOfValidity, const MenuColours& colours) {
  EntryColours result;
  if (selected) {
    result.text = colours.selectedText;
    result.background = colours.selectedBackground;
  }
  if (outOfValidity) result.text = kWarningTextColour;
  return result;
}

bool BannerDrawnInverted(unsigned itemState) {
  // 0x0101 counts as selected; 0x0003 does not, because another bit remains.
  return (itemState & ~(kItemNoAccelerator | kItemNoFocusRectangle)) == kItemSelected;
}

}  // namespace corvix
