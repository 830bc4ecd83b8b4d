#pragma once
// Where the status window's controls go, from its client size and its DPI. Every figure is written for
// 96 DPI and scaled; at 96 DPI the window looks as it always has.
#include "dpi_scale.h"

namespace corvix {

struct LayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct StatusLayout {
  LayoutRect log;
  LayoutRect stateLine;
  LayoutRect disconnect;
  LayoutRect reconnect;
  LayoutRect hide;
  LayoutRect traffic;  // what the run carried, between Reconnect and Hide; with the graph, above it
  LayoutRect graph;    // the rates of the last five minutes, above the buttons; empty without it
};

// The log fills the middle, the state line runs along the top, Disconnect and Reconnect sit at the bottom
// left and Hide at the bottom right. `withGraph` (a run whose channel reports): the traffic lines and the
// graph under them take the log's width above the buttons, and the log gives up their height.
StatusLayout LayOutStatusWindow(int clientWidth, int clientHeight, unsigned dpi, bool withGraph = false);

struct ClientSize {
  int width = 0;
  int height = 0;
};

// The smallest client area in which Hide does not cover Reconnect and the log keeps a few lines.
ClientSize MinimumStatusClientSize(unsigned dpi, bool withGraph = false);

// The log's 5-point font in twips for a rich edit that renders at `systemDpi` while its window is shown at
// `windowDpi`.
int LogFontTwips(unsigned windowDpi, unsigned systemDpi);

}  // namespace corvix
