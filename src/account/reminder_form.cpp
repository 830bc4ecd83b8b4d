#include "reminder_form.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "dpi.h"
#include "gdi_object.h"
#include "globals.h"
#include "resource_ids.h"

namespace corvix {

namespace {

constexpr int kLeft = 189;
constexpr int kTop = 182;
constexpr int kClientWidth = 726;
constexpr int kClientHeight = 90;
constexpr RECT kDateLabel = {416, 32, 416 + 169, 32 + 16};
constexpr int kDateFontHeight = 13;
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_TOOLWINDOW;

// The one reminder window and what it draws with; main thread only.
struct ReminderForm {
  HWND window = nullptr;
  HWND dateLabel = nullptr;
  win::GdiObject<HFONT> font;
  win::GdiObject<HBITMAP> banner;
  UINT dpi = kDefaultDpi;  // what the form is laid out for (see FittingDpi)
  std::string text;
};

ReminderForm& Form() {
  static ReminderForm form;
  return form;
}

HINSTANCE Instance() { return static_cast<HINSTANCE>(TheSettings().hInstance); }

int Scaled(int value) { return win::Scale(value, Form().dpi); }

RECT ScaledRect(const RECT& area, UINT dpi) {
  return {win::Scale(area.left, dpi), win::Scale(area.top, dpi), win::Scale(area.right, dpi),
          win::Scale(area.bottom, dpi)};
}

// The frame around a client area: the window's own, or the system's at its DPI before there is a window.
SIZE FrameSize(HWND window) {
  RECT frame = {0, 0, 100, 100};
  RECT client = {0, 0, 100, 100};
  if (window) {
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
  } else {
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
  }
  return {(frame.right - frame.left) - client.right, (frame.bottom - frame.top) - client.bottom};
}

// The display's DPI, or less where the banner scaled by it would not fit the work area: a laptop at 200%
// has fewer 96-DPI pixels across than the banner is wide.
UINT FittingDpi(UINT dpi, const RECT& work, SIZE frame) {
  const long long across = (static_cast<long long>(work.right - work.left) - frame.cx) * kDefaultDpi / kClientWidth;
  const long long down = (static_cast<long long>(work.bottom - work.top) - frame.cy) * kDefaultDpi / kClientHeight;
  const long long fitting = std::min(across, down);
  if (fitting >= static_cast<long long>(dpi) || fitting <= 0) return dpi;
  return static_cast<UINT>(std::max<long long>(fitting, kDefaultDpi / 2));
}

RECT WorkAreaAt(POINT point) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY), &info)) area = info.rcWork;
  return area;
}

// The whole window for a client area of `width` x `height` with its top-left corner at `left`, `top`,
// moved inside the work area.
RECT FormFrame(SIZE frame, int width, int height, LONG left, LONG top, const RECT& work) {
  const LONG outerWidth = width + frame.cx;
  const LONG outerHeight = height + frame.cy;
  left = std::max(work.left, std::min(left, work.right - outerWidth));
  top = std::max(work.top, std::min(top, work.bottom - outerHeight));
  return {left, top, left + outerWidth, top + outerHeight};
}

// Lays the form out for a display of `displayDpi` with its top-left corner at or near `left`, `top`.
void PlaceForm(HWND window, UINT displayDpi, LONG left, LONG top) {
  ReminderForm& form = Form();
  const RECT work = WorkAreaAt({left, top});
  form.dpi = FittingDpi(displayDpi, work, FrameSize(window));
  // Twice: the frame is known for sure only once the window has its size at the new DPI.
  for (int pass = 0; pass < 2; ++pass) {
    const RECT frame = FormFrame(FrameSize(window), Scaled(kClientWidth), Scaled(kClientHeight), left, top, work);
    SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CreateDateFont(ReminderForm& form) {
  form.font.reset(CreateFontA(-win::Scale(kDateFontHeight, form.dpi), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, "Arial"));
  if (form.dateLabel && form.font)
    SendMessageA(form.dateLabel, WM_SETFONT, reinterpret_cast<WPARAM>(form.font.get()), 0);
}

void PlaceDateLabel(const std::string& text);

void PaintBanner(HWND window) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(window, &paint);
  if (const HBITMAP banner = Form().banner.get()) {
    const HDC memory = CreateCompatibleDC(context);
    if (memory) {
      {
        const win::Selection selected(memory, banner);
        const int width = Scaled(kClientWidth);
        const int height = Scaled(kClientHeight);
        if (width == kClientWidth && height == kClientHeight) {
          BitBlt(context, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        } else {
          // Scaled smoothly: the banner is drawn at 96 DPI.
          const int previousMode = SetStretchBltMode(context, HALFTONE);
          SetBrushOrgEx(context, 0, 0, nullptr);
          StretchBlt(context, 0, 0, width, height, memory, 0, 0, kClientWidth, kClientHeight, SRCCOPY);
          if (previousMode != 0) SetStretchBltMode(context, previousMode);
        }
      }
      DeleteDC(memory);
    }
  }
  EndPaint(window, &paint);
}

// Moved to a display of another DPI: the form, its font and its label are made again for it, at the place
// the system suggests.
void OnDpiChanged(UINT dpi, const RECT& suggested) {
  ReminderForm& form = Form();
  PlaceForm(form.window, dpi, suggested.left, suggested.top);
  CreateDateFont(form);
  PlaceDateLabel(form.text);
  InvalidateRect(form.window, nullptr, TRUE);
}

LRESULT CALLBACK ReminderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // The banner covers the whole client area; the class brush only shows when it is missing.
      if (Form().banner) return 1;
      break;
    case WM_PAINT:
      PaintBanner(window);
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The date is written straight onto the banner.
      const HDC context = reinterpret_cast<HDC>(wParam);
      SetBkMode(context, TRANSPARENT);
      SetTextColor(context, kSilver);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_NCDESTROY:
      // The last message of the window: the next showing creates a new one.
      Form() = ReminderForm{};
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterReminderClass() {
  WNDCLASSEXA windowClass = {};
  if (GetClassInfoExA(Instance(), kReminderWindowClass, &windowClass)) return true;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ReminderWindowProc;
  windowClass.hInstance = Instance();
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kReminderWindowClass;
  return RegisterClassExA(&windowClass) != 0;
}

bool CreateReminderForm() {
  if (!RegisterReminderClass()) return false;
  const UINT displayDpi = win::MonitorDpiAt({0, 0});
  const RECT work = WorkAreaAt({0, 0});
  const SIZE frameSize = FrameSize(nullptr);
  const UINT dpi = FittingDpi(displayDpi, work, frameSize);
  const RECT frame = FormFrame(frameSize, win::Scale(kClientWidth, dpi), win::Scale(kClientHeight, dpi),
                               win::Scale(kLeft, dpi), win::Scale(kTop, dpi), work);
  const HWND window =
      CreateWindowExA(kExtendedStyle, kReminderWindowClass, kReminderCaption, kStyle, frame.left, frame.top,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, Instance(), nullptr);
  if (!window) return false;
  ReminderForm& form = Form();
  form.window = window;
  form.dpi = dpi;
  form.banner.reset(static_cast<HBITMAP>(
      LoadImageA(Instance(), MAKEINTRESOURCEA(IDB_REMINDER_BANNER), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  const RECT label = ScaledRect(kDateLabel, dpi);
  form.dateLabel =
      CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                      label.left, label.top, label.right - label.left, label.bottom - label.top, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_REMINDER_DATE)), Instance(), nullptr);
  PlaceForm(window, displayDpi, frame.left, frame.top);
  CreateDateFont(form);
  return true;
}

// The label grows to the right with its text (a date and time in a long locale format do not fit the
// designed 169 pixels), never narrower than designed nor past the window's edge.
RECT LabelAreaFor(HWND label, HFONT font, const std::string& text) {
  RECT area = ScaledRect(kDateLabel, Form().dpi);
  const HDC context = GetDC(label);
  if (!context) return area;
  SIZE extent = {};
  {
    const win::Selection selected(context, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &extent);
  }
  ReleaseDC(label, context);
  const LONG designedRight = area.right;
  const LONG designedBottom = area.bottom;
  area.right = std::clamp(area.left + extent.cx + Scaled(2), designedRight, static_cast<LONG>(Scaled(kClientWidth)));
  area.bottom = std::max(area.top + extent.cy, designedBottom);
  return area;
}

void PlaceDateLabel(const std::string& text) {
  const ReminderForm& form = Form();
  RECT area = LabelAreaFor(form.dateLabel, form.font.get(), text);
  // A transparent label does not wipe its old text: the banner under its old and new place is drawn
  // again first.
  RECT old = {};
  GetWindowRect(form.dateLabel, &old);
  MapWindowPoints(nullptr, form.window, reinterpret_cast<POINT*>(&old), 2);
  SetWindowPos(form.dateLabel, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextA(form.dateLabel, text.c_str());
  UnionRect(&area, &area, &old);
  RedrawWindow(form.window, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace

void ShowReminderForm(const std::string& text) {
  if (!Form().window && !CreateReminderForm()) return;
  Form().text = text;
  PlaceDateLabel(text);
  if (!IsWindowVisible(Form().window)) ShowWindow(Form().window, SW_SHOWNORMAL);
}

}  // namespace corvix
