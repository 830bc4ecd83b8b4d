#include "reminder_form.h"

#include <windows.h>

#include <algorithm>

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
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_TOOLWINDOW;

// The one reminder window and what it draws with; main thread only.
struct ReminderForm {
  HWND window = nullptr;
  HWND dateLabel = nullptr;
  win::GdiObject<HFONT> font;
  win::GdiObject<HBITMAP> banner;
};

ReminderForm& Form() {
  static ReminderForm form;
  return form;
}

HINSTANCE Instance() { return static_cast<HINSTANCE>(TheSettings().hInstance); }

void PaintBanner(HWND window) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(window, &paint);
  if (const HBITMAP banner = Form().banner.get()) {
    const HDC memory = CreateCompatibleDC(context);
    if (memory) {
      {
        const win::Selection selected(memory, banner);
        BitBlt(context, 0, 0, kClientWidth, kClientHeight, memory, 0, 0, SRCCOPY);
      }
      DeleteDC(memory);
    }
  }
  EndPaint(window, &paint);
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
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
  const HWND window =
      CreateWindowExA(kExtendedStyle, kReminderWindowClass, kReminderCaption, kStyle, kLeft, kTop,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, Instance(), nullptr);
  if (!window) return false;
  ReminderForm& form = Form();
  form.window = window;
  form.banner.reset(static_cast<HBITMAP>(
      LoadImageA(Instance(), MAKEINTRESOURCEA(IDB_REMINDER_BANNER), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  form.font.reset(CreateFontA(-13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial"));
  form.dateLabel = CreateWindowExA(
      WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, kDateLabel.left,
      kDateLabel.top, kDateLabel.right - kDateLabel.left, kDateLabel.bottom - kDateLabel.top, window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_REMINDER_DATE)), Instance(), nullptr);
  if (form.dateLabel && form.font)
    SendMessageA(form.dateLabel, WM_SETFONT, reinterpret_cast<WPARAM>(form.font.get()), 0);
  return true;
}

// The label grows to the right with its text (a date and time in a long locale format do not fit the
// designed 169 pixels), never narrower than designed nor past the window's edge.
RECT LabelAreaFor(HWND label, HFONT font, const std::string& text) {
  RECT area = kDateLabel;
  const HDC context = GetDC(label);
  if (!context) return area;
  SIZE extent = {};
  {
    const win::Selection selected(context, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &extent);
  }
  ReleaseDC(label, context);
  area.right = std::clamp(area.left + extent.cx + 2, kDateLabel.right, static_cast<LONG>(kClientWidth));
  area.bottom = std::max(area.top + extent.cy, kDateLabel.bottom);
  return area;
}

}  // namespace

void ShowReminderForm(const std::string& text) {
  if (!Form().window && !CreateReminderForm()) return;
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
  if (!IsWindowVisible(form.window)) ShowWindow(form.window, SW_SHOWNORMAL);
}

}  // namespace corvix
