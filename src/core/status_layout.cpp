/*
 * Computes the status window's rectangles, its smallest client size and its log font from plain
 * numbers, without touching a window. The layout is first made without the graph; with it, the
 * traffic lines and the log are then placed anew from the buttons upwards. The minimum size uses
 * the same constants, so a changed margin or height must suit both.
 */
#include "status_layout.h"

namespace corvix {

namespace {

constexpr int kMargin = 20;
constexpr int kLogTop = 25;
constexpr int kLogRightMargin = 40;  // the log's width is the client's less this
constexpr int kLogHeightLess = 70;   // and its height the client's less this
constexpr int kStateTop = 5;
constexpr int kStateRightMargin = 25;
constexpr int kStateHeight = 15;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 23;
constexpr int kButtonsAboveBottom = 30;
constexpr int kReconnectLeft = 125;
constexpr int kHideFromRight = 110;
constexpr int kButtonGap = 15;
constexpr int kTrafficGap = 10;             // from Reconnect and from Hide
constexpr int kTrafficAboveBottom = 32;   // two lines beside the buttons, a little taller than they are
constexpr int kTrafficHeight = 28;
constexpr int kMinimumLogHeight = 40;
// With the graph: the graph above the buttons, the traffic lines above it, the log above them.
constexpr int kGraphHeight = 60;
constexpr int kGraphAboveButtons = 6;
constexpr int kTrafficAboveGraph = 30;
constexpr int kLogAboveTraffic = 4;
// What the log gives up for them.
constexpr int kGraphBandHeight =
    (kButtonsAboveBottom + kGraphAboveButtons + kGraphHeight + kTrafficAboveGraph + kLogAboveTraffic) -
    (kLogHeightLess - kLogTop);
constexpr int kLogFontTwips = 100;

}  // namespace

StatusLayout LayOutStatusWindow(int clientWidth, int clientHeight, unsigned dpi, bool withGraph) {
  const auto s = [dpi](int value) { return ScaleForDpi(value, dpi); };
  const int buttonTop = clientHeight - s(kButtonsAboveBottom);
  StatusLayout layout;
  layout.log = {s(kMargin), s(kLogTop), clientWidth - s(kLogRightMargin), clientHeight - s(kLogHeightLess)};
  layout.stateLine = {s(kMargin), s(kStateTop), clientWidth - s(kStateRightMargin), s(kStateHeight)};
  layout.disconnect = {s(kMargin), buttonTop, s(kButtonWidth), s(kButtonHeight)};
  layout.reconnect = {s(kReconnectLeft), buttonTop, s(kButtonWidth), s(kButtonHeight)};
  layout.hide = {clientWidth - s(kHideFromRight), buttonTop, s(kButtonWidth), s(kButtonHeight)};
  const int trafficLeft = layout.reconnect.right() + s(kTrafficGap);
  // At 96 DPI and width 500 this is 390 - 10 - 225 = 155. At the minimum width of 340 it is 230 -
  // 10 - 225 = -5, hence the clamp to 0 below.
  const int trafficWidth = layout.hide.left - s(kTrafficGap) - trafficLeft;
  layout.traffic = {trafficLeft, clientHeight - s(kTrafficAboveBottom), trafficWidth > 0 ? trafficWidth : 0,
                    s(kTrafficHeight)};
  if (!withGraph) return layout;
  // Each rectangle rests on the one below it, so the order matters: graph, traffic, log. At 96 DPI
  // and height 300 the buttons start at 270, the graph at 204 and the traffic at 174.
  layout.graph = {layout.log.left, buttonTop - s(kGraphAboveButtons) - s(kGraphHeight), layout.log.width,
                  s(kGraphHeight)};
  layout.traffic = {layout.log.left, layout.graph.top - s(kTrafficAboveGraph), layout.log.width, s(kTrafficHeight)};
  // In the same example 174 - 4 - 25 = 145, against 230 without the graph: the difference is the
  // 85 of kGraphBandHeight.
  const int logHeight = layout.traffic.top - s(kLogAboveTraffic) - layout.log.top;
  layout.log.height = logHeight > 0 ? logHeight : 0;
  return layout;
}

ClientSize MinimumStatusClientSize(unsigned dpi, bool withGraph) {
  // 125 + 90 + 15 + 110 = 340, which puts Hide kButtonGap to the right of Reconnect.
  const int width = kReconnectLeft + kButtonWidth + kButtonGap + kHideFromRight;
  // 110 at 96 DPI, or 195 with the graph.
  const int height = kLogHeightLess + kMinimumLogHeight + (withGraph ? kGraphBandHeight : 0);
  return {ScaleForDpi(width, dpi), ScaleForDpi(height, dpi)};
}

int LogFontTwips(unsigned windowDpi, unsigned systemDpi) {
  // Avoids a division by zero; the font then stays unscaled.
  if (systemDpi == 0) return kLogFontTwips;
  // Adding half the divisor rounds to the nearest: 144 over 96 gives 14448 / 96 = 150.
  const long long twips = (static_cast<long long>(kLogFontTwips) * windowDpi + systemDpi / 2) / systemDpi;
  return static_cast<int>(twips);
}

}  // namespace corvix
