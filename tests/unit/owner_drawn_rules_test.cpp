/*
 * Checks the colours BuyEntryColours picks for a menu entry and when BannerDrawnInverted has the
 * banner drawn inverted. Both depend only on their arguments, so no window or drawing surface is
 * needed.
 */
#include "owner_drawn_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvix {
namespace {

// The two values differ from each other and from the warning red, so swapped colours cannot pass
// unnoticed.
constexpr ColourValue kHighlightText = ColourFromRgb(250, 250, 250);
constexpr ColourValue kHighlight = ColourFromRgb(10, 36, 106);
const MenuColours kColours{kHighlightText, kHighlight};

TEST(BuyEntryColours, FollowTheSelectionAndTurnRedOutsideTheCertificatesValidity) {
  struct Case {
    bool selected;
    bool outOfValidity;
    // No value means that the menu's own colour stays in place.
    std::optional<ColourValue> text;
    std::optional<ColourValue> background;
  };
  const Case cases[] = {
      {false, false, std::nullopt, std::nullopt},  // the menu's own colours
      {true, false, kHighlightText, kHighlight},
      {false, true, kWarningTextColour, std::nullopt},  // red on the menu's background
      {true, true, kWarningTextColour, kHighlight},     // red on the selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selected " << c.selected << ", out of validity " << c.outOfValidity);
    const EntryColours colours = BuyEntryColours(c.selected, c.outOfValidity, kColours);
    EXPECT_EQ(colours.text, c.text);
    EXPECT_EQ(colours.background, c.background);
  }
}

TEST(BuyEntryColours, WarningIsPureRedInColourReferenceLayout) {
  EXPECT_EQ(kWarningTextColour, 0x000000FFu);
  // Red sits in the lowest byte and blue in the third, as in a Windows COLORREF. Three different
  // parts reveal a swapped order, which pure red alone would not show fully.
  EXPECT_EQ(ColourFromRgb(0x12, 0x34, 0x56), 0x00563412u);
}

TEST(BannerDrawnInverted, OnlyWhenSelectedWhateverTheKeyboardCues) {
  constexpr unsigned kGrayed = 0x0002;
  constexpr unsigned kChecked = 0x0008;
  struct Case {
    unsigned state;
    bool inverted;
  };
  // The two cue bits are ignored, and what remains must be exactly the selected bit. A grayed or
  // checked bit beside it therefore prevents the inversion.
  const Case cases[] = {
      {0, false},
      {kItemSelected, true},
      {kItemSelected | kItemNoAccelerator, true},
      {kItemSelected | kItemNoFocusRectangle | kItemNoAccelerator, true},
      {kItemNoAccelerator, false},
      {kItemSelected | kGrayed, false},
      {kItemSelected | kChecked, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BannerDrawnInverted(c.state), c.inverted) << "state " << c.state;
}

}  // namespace
}  // namespace corvix
