/*
 * Checks the arithmetic that places the controls of the status window, using plain numbers and no
 * real window. Exact figures pin the layout at a known size, and relations such as no overlap and
 * doubling at twice the DPI guard the other scales. The layout has two forms, with and without the
 * traffic graph, each with its own minimum size. ScaleForDpi supplies the expected minimum sizes,
 * so the rounding checked at the end underlies the earlier tests.
 */
#include "status_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace corvix {

// Googletest finds this by argument-dependent lookup, which does not see into unnamed namespaces,
// so it has to stand outside the one below.
void PrintTo(const LayoutRect& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "}";
}

namespace {

// Right and bottom edges lie just outside a rectangle, so touching is no overlap: a control ending
// at 215 and one starting at 215 pass.
bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// An empty rectangle does not count as inside, so a control squeezed to nothing fails the test.
bool Inside(const LayoutRect& a, int width, int height) {
  return a.left >= 0 && a.top >= 0 && a.right() <= width && a.bottom() <= height && a.width > 0 && a.height > 0;
}

TEST(StatusLayout, At96DpiTheFiguresAreTheDesignedPixels) {
  const StatusLayout layout = LayOutStatusWindow(570, 341, 96);
  EXPECT_EQ(layout.log, (LayoutRect{20, 25, 530, 271}));
  EXPECT_EQ(layout.stateLine, (LayoutRect{20, 5, 545, 15}));
  EXPECT_EQ(layout.disconnect, (LayoutRect{20, 311, 90, 23}));
  EXPECT_EQ(layout.reconnect, (LayoutRect{125, 311, 90, 23}));
  EXPECT_EQ(layout.hide, (LayoutRect{460, 311, 90, 23}));
  // The traffic line fills what the buttons leave, and is gone where they leave nothing.
  EXPECT_EQ(layout.traffic, (LayoutRect{225, 309, 225, 28}));
  // The log ends at 25 + 271 = 296, above the traffic line at 309.
  EXPECT_LE(layout.log.bottom(), layout.traffic.top);
  EXPECT_FALSE(Overlap(layout.traffic, layout.reconnect) || Overlap(layout.traffic, layout.hide));
  // Hide starts at 340 - 110 = 230 here. With a gap of 10 on both sides the traffic line would run
  // from 225 to 220, so its width becomes 0, not negative.
  EXPECT_EQ(LayOutStatusWindow(340, 110, 96).traffic.width, 0);
}

// Every figure grows with the DPI; a window twice as large at 192 DPI is the 96-DPI layout doubled.
TEST(StatusLayout, EveryFigureScalesWithTheDpi) {
  struct Case {
    unsigned dpi;
    LayoutRect disconnect;
    LayoutRect hide;
    LayoutRect stateLine;
  };
  // Distances are scaled and rounded before they are taken from the window's edge. At 120 DPI the
  // 30 pixels from button top to window bottom become 37.5, rounded to 38, and 341 - 38 = 303.
  const Case cases[] = {
      {96, {20, 311, 90, 23}, {460, 311, 90, 23}, {20, 5, 545, 15}},
      {120, {25, 303, 113, 29}, {432, 303, 113, 29}, {25, 6, 539, 19}},
      {144, {30, 296, 135, 35}, {405, 296, 135, 35}, {30, 8, 532, 23}},
      {192, {40, 281, 180, 46}, {350, 281, 180, 46}, {40, 10, 520, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const StatusLayout layout = LayOutStatusWindow(570, 341, c.dpi);
    EXPECT_EQ(layout.disconnect, c.disconnect);
    EXPECT_EQ(layout.hide, c.hide);
    EXPECT_EQ(layout.stateLine, c.stateLine);
  }
  const StatusLayout small = LayOutStatusWindow(570, 341, 96);
  const StatusLayout large = LayOutStatusWindow(1140, 682, 192);
  // Naming std::pair in the first row gives the list its type, so the other rows can be bare
  // braces.
  for (const auto& [a, b] : {std::pair{small.log, large.log},
                             {small.stateLine, large.stateLine},
                             {small.disconnect, large.disconnect},
                             {small.reconnect, large.reconnect},
                             {small.hide, large.hide}}) {
    EXPECT_EQ(b, (LayoutRect{2 * a.left, 2 * a.top, 2 * a.width, 2 * a.height}));
  }
}

// At the smallest size the window allows, at every scale, every control is whole and none covers another.
TEST(StatusLayout, AtTheMinimumSizeNoControlCoversAnother) {
  for (const unsigned dpi : {96u, 120u, 144u, 168u, 192u, 288u}) {
    SCOPED_TRACE(dpi);
    const ClientSize minimum = MinimumStatusClientSize(dpi);
    EXPECT_EQ(minimum.width, ScaleForDpi(340, dpi));
    EXPECT_EQ(minimum.height, ScaleForDpi(110, dpi));
    const StatusLayout layout = LayOutStatusWindow(minimum.width, minimum.height, dpi);
    // The traffic line is left out because it has no width at 340 by 110 and 96 DPI, which Inside
    // would reject.
    const LayoutRect controls[] = {layout.log, layout.stateLine, layout.disconnect, layout.reconnect, layout.hide};
    for (std::size_t i = 0; i < std::size(controls); ++i) {
      EXPECT_TRUE(Inside(controls[i], minimum.width, minimum.height)) << "control " << i;
      // Starting at i + 1 compares each pair once and never a control with itself.
      for (std::size_t j = i + 1; j < std::size(controls); ++j) {
        EXPECT_FALSE(Overlap(controls[i], controls[j])) << "controls " << i << " and " << j;
      }
    }
  }
}

// A run whose channel reports: the traffic lines and the graph under them take the log's width above the
// buttons; the buttons and the state line stay where they are.
TEST(StatusLayout, TheGraphSitsUnderTheTrafficLinesAboveTheButtons) {
  const StatusLayout plain = LayOutStatusWindow(570, 341, 96);
  const StatusLayout layout = LayOutStatusWindow(570, 341, 96, true);
  EXPECT_EQ(plain.graph, LayoutRect{});
  EXPECT_EQ(layout.graph, (LayoutRect{20, 245, 530, 60}));
  EXPECT_EQ(layout.traffic, (LayoutRect{20, 215, 530, 28}));
  // The log gives up 271 - 186 = 85 pixels. It ends at 211, the traffic lines run from 215 to 243
  // and the graph from 245 to 305, clear of the buttons at 311.
  EXPECT_EQ(layout.log, (LayoutRect{20, 25, 530, 186}));
  for (const auto& [a, b] : {std::pair{plain.stateLine, layout.stateLine},
                             {plain.disconnect, layout.disconnect},
                             {plain.reconnect, layout.reconnect},
                             {plain.hide, layout.hide}}) {
    EXPECT_EQ(a, b);
  }
  const StatusLayout large = LayOutStatusWindow(1140, 682, 192, true);
  EXPECT_EQ(large.graph, (LayoutRect{40, 490, 1060, 120}));
  EXPECT_EQ(large.traffic, (LayoutRect{40, 430, 1060, 56}));
}

// With the graph the smallest window is taller by what the graph and its lines take, and at every scale no
// control covers another there either.
TEST(StatusLayout, WithTheGraphAtTheMinimumSizeNoControlCoversAnother) {
  for (const unsigned dpi : {96u, 120u, 144u, 168u, 192u, 288u}) {
    SCOPED_TRACE(dpi);
    const ClientSize minimum = MinimumStatusClientSize(dpi, true);
    EXPECT_EQ(minimum.width, MinimumStatusClientSize(dpi).width);
    // 195 is the plain minimum of 110 plus the 85 pixels that the graph and its lines take from
    // the log.
    EXPECT_EQ(minimum.height, ScaleForDpi(195, dpi));
    const StatusLayout layout = LayOutStatusWindow(minimum.width, minimum.height, dpi, true);
    // At 96 DPI the log keeps 40 pixels. The two pixels of slack allow for figures that are
    // rounded one by one at other scales.
    EXPECT_GE(layout.log.height, ScaleForDpi(40, dpi) - 2);
    const LayoutRect controls[] = {layout.log,  layout.stateLine, layout.disconnect, layout.reconnect,
                                   layout.hide, layout.traffic,   layout.graph};
    for (std::size_t i = 0; i < std::size(controls); ++i) {
      EXPECT_TRUE(Inside(controls[i], minimum.width, minimum.height)) << "control " << i;
      for (std::size_t j = i + 1; j < std::size(controls); ++j) {
        EXPECT_FALSE(Overlap(controls[i], controls[j])) << "controls " << i << " and " << j;
      }
    }
  }
}

// A twip is a twentieth of a point, so five points are 100. The size grows with the window's DPI
// relative to the system's: 192 on 96 gives 200, and 96 on 192 gives 50. A system DPI of 0 must
// still yield a usable size.
TEST(StatusLayout, TheLogFontKeepsFivePointsAtTheWindowsDpi) {
  struct Case {
    unsigned window;
    unsigned system;
    int twips;
  };
  for (const Case& c :
       {Case{96, 96, 100}, {192, 192, 100}, {192, 96, 200}, {144, 96, 150}, {96, 192, 50}, {96, 0, 100}}) {
    EXPECT_EQ(LogFontTwips(c.window, c.system), c.twips) << c.window << " on " << c.system;
  }
}

TEST(DpiScale, RoundsToTheNearestPixelLikeMulDiv) {
  struct Case {
    int value;
    unsigned dpi;
    int scaled;
  };
  for (const Case& c : {Case{15, 144, 23},
                        {23, 144, 35},
                        {5, 144, 8},
                        {1, 120, 1},
                        {2, 120, 3},
                        {-110, 144, -165},
                        {-5, 144, -8},
                        {0, 192, 0},
                        {726, 96, 726}}) {
    EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
  }
}

}  // namespace
}  // namespace corvix
