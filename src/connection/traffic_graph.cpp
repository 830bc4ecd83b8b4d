/*
 * Draws a connection's received and sent rates as a child control of its status window, with a
 * window class and procedure of its own. The control starts hidden and without a size; the dialog
 * switches it on, lays itself out again when told that this changed something, and asks for a
 * repaint on new traffic. No reading is handed over: a paint finds the connection through the
 * dialog's index control and copies the rates from the program's table. The functions the dialog
 * calls look the control up by its id, so they do nothing harmful when it could not be created.
 */
#include "traffic_graph.h"

#include <algorithm>
#include <string>

#include "dpi.h"
#include "gdi_object.h"
#include "globals.h"
#include "messages.h"
#include "resource_ids.h"
#include "traffic_plot.h"

namespace corvix {

namespace {

constexpr const char* kGraphClass = "CorvixTrafficGraph";
constexpr COLORREF kReceivedColour = RGB(38, 150, 60);
constexpr COLORREF kSentColour = RGB(40, 100, 210);
constexpr COLORREF kGridColour = RGB(220, 222, 226);
constexpr COLORREF kLabelColour = RGB(96, 100, 108);
constexpr int kLabelInset = 3;  // the corner labels from the frame, in 96-DPI pixels

HINSTANCE ProgramModule() { return static_cast<HINSTANCE>(TheSettings().hInstance); }

// The connection whose window holds the graph.
const ConnectionRecord& RecordOfGraph(HWND graph) {
  // An index field that cannot be read gives 0, and a number too large is held to the last record,
  // so the lookup stays inside the table.
  const UINT index = GetDlgItemInt(GetParent(graph), IDC_CONNECTION_INDEX, nullptr, FALSE);
  return TheTable().records[std::min<UINT>(index, kMaxConnections - 1)];
}

// Points are relative to `origin`. A point that starts a run lifts the pen, so a gap in the
// readings stays a gap; the others are joined to the point before them.
void DrawLine(HDC dc, const PlotLine& line, POINT origin, COLORREF colour, int width) {
  const win::GdiObject<HPEN> pen(CreatePen(PS_SOLID, width, colour));
  // Declared after the pen, so it is destroyed first: GDI does not delete a pen that is still
  // selected.
  const win::Selection selected(dc, pen.get());
  for (std::size_t i = 0; i < line.count; ++i) {
    const int x = origin.x + line.points[i].x;
    const int y = origin.y + line.points[i].y;
    if (line.startsRun[i]) {
      MoveToEx(dc, x, y, nullptr);
      // A reading alone between gaps is still seen: a dot as wide as the line.
      const bool alone = i + 1 == line.count || line.startsRun[i + 1];
      // LineTo leaves out its end point: at x = 10 and width 1, a line to 11 paints pixel 10
      // alone, and a line to 10 would paint nothing.
      LineTo(dc, alone ? x + width : x, y);
      // Back to the reading itself, so that the next segment does not start at the dot's end.
      MoveToEx(dc, x, y, nullptr);
    } else {
      LineTo(dc, x, y);
    }
  }
}

// Text at a corner of the plot: the scale's top at the left, the legend at the right.
void DrawCornerText(HDC dc, const RECT& inside, const std::string& text, COLORREF colour, int& right, bool atLeft) {
  SetTextColor(dc, colour);
  RECT place = inside;
  if (atLeft) {
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  place.right = right;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // Leaves `right` where the next label to the left must end, with half a text height between
  // them: from 300, a text 40 wide and 14 high gives 300 - 40 - 7 = 253.
  right -= size.cx + size.cy / 2;
}

void Paint(HWND graph, HDC target, const RECT& client) {
  const UINT dpi = win::LayoutDpi(GetParent(graph));
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // Drawn off the screen and copied in one go: a reading every two seconds must not flicker.
  const win::MemoryDc dc(target);
  const win::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, width, height));
  if (!dc || !bitmap) return;
  const win::Selection canvas(dc.get(), bitmap.get());
  FillRect(dc.get(), &client, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc.get(), &client, GetSysColorBrush(COLOR_BTNSHADOW));

  const int frame = 1;
  // At least 1, because DrawLine also uses it as the length of a lone dot.
  const int lineWidth = std::max(1, win::Scale(1, dpi));
  const RECT inside = {frame, frame, width - frame, height - frame};
  const int plotWidth = inside.right - inside.left;
  const int plotHeight = inside.bottom - inside.top;
  {
    const win::GdiObject<HPEN> grid(CreatePen(PS_SOLID, 1, kGridColour));
    const win::Selection selected(dc.get(), grid.get());
    MoveToEx(dc.get(), inside.left, inside.top + plotHeight / 2, nullptr);
    LineTo(dc.get(), inside.right, inside.top + plotHeight / 2);
  }
  RateRing rates;
  // Without rates the frame and the middle line are still painted, but no curves or labels.
  if (RecordOfGraph(graph).traffic.CopyRates(rates)) {
    const TrafficPlot plot = PlotTraffic(rates, plotWidth, plotHeight);
    const POINT origin = {inside.left, inside.top};
    DrawLine(dc.get(), plot.sent, origin, kSentColour, lineWidth);
    DrawLine(dc.get(), plot.received, origin, kReceivedColour, lineWidth);

    // The labels in the font the dialog gave the graph (made anew for each DPI), over the lines.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(graph, WM_GETFONT, 0, 0));
    const win::Selection selectedFont(dc.get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    const win::SavedColours colours(dc.get());
    SetBkMode(dc.get(), TRANSPARENT);
    const int inset = win::Scale(kLabelInset, dpi);
    const RECT labels = {inside.left + inset, inside.top + frame, inside.right - inset, inside.bottom};
    int right = labels.right;
    DrawCornerText(dc.get(), labels, FormatScaleTop(plot.top), kLabelColour, right, true);
    // The sent label goes first and takes the corner; the received one ends to its left, so they
    // read in the opposite order.
    DrawCornerText(dc.get(), labels, LoadMessageText(1566, 40), kSentColour, right, false);
    DrawCornerText(dc.get(), labels, LoadMessageText(1565, 40), kReceivedColour, right, false);
  }
  BitBlt(target, 0, 0, width, height, dc.get(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK GraphProc(HWND graph, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint = {};
      if (HDC dc = BeginPaint(graph, &paint)) {
        RECT client = {};
        GetClientRect(graph, &client);
        if (client.right > 0 && client.bottom > 0) Paint(graph, dc, client);
        EndPaint(graph, &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    // A control's font, as the dialog hands it to each of its controls.
    case WM_SETFONT:
      // Only the handle is kept and it is never deleted here, so whoever sent the font must keep
      // it alive while the graph uses it. Until one is set the value is 0 and Paint takes the
      // stock font.
      SetWindowLongPtrA(graph, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam)) InvalidateRect(graph, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(graph, GWLP_USERDATA);
    default:
      return DefWindowProcA(graph, message, wParam, lParam);
  }
}

// Registration is tried once and its result kept, so a failure also holds for later windows.
bool RegisterGraphClass() {
  static const bool registered = [] {
    WNDCLASSA graphClass = {};
    graphClass.lpfnWndProc = GraphProc;
    graphClass.hInstance = ProgramModule();
    graphClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    graphClass.lpszClassName = kGraphClass;
    return RegisterClassA(&graphClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

HWND CreateTrafficGraph(HWND dialog) {
  if (!RegisterGraphClass()) return nullptr;
  HWND graph =
      CreateWindowExA(0, kGraphClass, "", WS_CHILD, 0, 0, 0, 0, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TRAFFIC_GRAPH)), ProgramModule(), nullptr);
  if (graph) SendMessageA(graph, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  return graph;
}

bool TrafficGraphShown(HWND dialog) {
  HWND graph = GetDlgItem(dialog, IDC_TRAFFIC_GRAPH);
  // The control's own style bit, not IsWindowVisible, which is false for every control of a hidden
  // dialog: the layout must keep the graph's room while the window is hidden.
  return graph && (GetWindowLongPtrA(graph, GWL_STYLE) & WS_VISIBLE) != 0;
}

// True only when the visibility changed, which is when the caller has to lay the window out again.
bool ShowTrafficGraph(HWND dialog, bool show) {
  HWND graph = GetDlgItem(dialog, IDC_TRAFFIC_GRAPH);
  if (!graph || TrafficGraphShown(dialog) == show) return false;
  ShowWindow(graph, show ? SW_SHOWNA : SW_HIDE);
  return true;
}

void RefreshTrafficGraph(HWND dialog) {
  // Here the dialog counts too: in a hidden window nothing needs repainting, and showing it paints
  // the graph with the rates of that moment.
  if (HWND graph = GetDlgItem(dialog, IDC_TRAFFIC_GRAPH); graph && IsWindowVisible(graph)) {
    InvalidateRect(graph, nullptr, FALSE);
  }
}

}  // namespace corvix
