/*
 * Looks at the taskbar from outside in two independent ways. For the texts, TrayTips finds the
 * taskbar's process, collects its tooltip windows and has each write its tools' texts into memory
 * allocated there, which is then copied back. For the picture, ShownTrayLook copies the taskbar's
 * right end from the screen and counts pixels by colour. A failed lookup gives an empty result or
 * TrayLook::None, just like an area without icons.
 */
#include "tray_area.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "unique_handle.h"

namespace e2e {

namespace {

constexpr const char* kTaskbarClass = "Shell_TrayWnd";
constexpr const char* kTooltipClass = "tooltips_class32";
constexpr std::size_t kTipCharacters = 512;

// The first call only measures. The length is passed explicitly, so no terminating null is counted
// or stored.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// Memory in another process, freed when it goes.
class RemoteBuffer {
 public:
  // The process handle is borrowed and must stay open until the destructor has run. Copying is
  // ruled out because two owners would free the same address twice.
  RemoteBuffer(HANDLE process, std::size_t size)
      : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  ~RemoteBuffer() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  char* get() const { return static_cast<char*>(address_); }

 private:
  HANDLE process_;
  void* address_;
};

struct TooltipSearch {
  DWORD taskbarProcess = 0;
  std::vector<HWND> found;
};

// Returning TRUE keeps the enumeration going; FALSE would end it at the first match, and the
// process may own several tooltips.
BOOL CALLBACK CollectTooltip(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TooltipSearch*>(data);
  char className[64] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (GetClassNameA(window, className, sizeof className) && std::string(className) == kTooltipClass &&
      process == search->taskbarProcess) {
    search->found.push_back(window);
  }
  return TRUE;
}

// The texts of every tool of one tooltip control of the taskbar's process: the tool's description and the
// text buffer go into that process, the control fills them there, and they are read back.
void ReadTooltipTexts(HWND tooltip, HANDLE process, std::vector<std::string>& texts) {
  // One block holds the tool's description first and 512 wide characters after it. Both addresses
  // are valid only in the other process: they are passed on, never dereferenced here.
  const RemoteBuffer remote(process, sizeof(TTTOOLINFOW) + kTipCharacters * sizeof(wchar_t));
  if (!remote.get()) return;
  auto* remoteText = reinterpret_cast<wchar_t*>(remote.get() + sizeof(TTTOOLINFOW));
  const LRESULT count = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // The system does not translate this message's pointer between processes, so the control needs
    // an address of its own. The description goes over first because the control checks cbSize,
    // and comes back filled with the hwnd and uId that identify the tool.
    if (!WriteProcessMemory(process, remote.get(), &tool, sizeof tool, nullptr) ||
        !SendMessageW(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote.get())) ||
        !ReadProcessMemory(process, remote.get(), &tool, sizeof tool, nullptr)) {
      continue;
    }
    TTTOOLINFOW query = {};
    query.cbSize = sizeof query;
    query.hwnd = tool.hwnd;
    query.uId = tool.uId;
    query.lpszText = remoteText;
    std::vector<wchar_t> text(kTipCharacters, L'\0');
    // The zeros wipe the previous tool's text, which would otherwise be read again for a tool that
    // has none.
    if (!WriteProcessMemory(process, remoteText, text.data(), text.size() * sizeof(wchar_t), nullptr) ||
        !WriteProcessMemory(process, remote.get(), &query, sizeof query, nullptr)) {
      continue;
    }
    SendMessageW(tooltip, TTM_GETTEXTW, kTipCharacters - 1, reinterpret_cast<LPARAM>(remote.get()));
    // At most 511 characters are read back, so the last of the 512 stays zero and ends the string.
    if (!ReadProcessMemory(process, remoteText, text.data(), (text.size() - 1) * sizeof(wchar_t), nullptr)) continue;
    texts.push_back(Narrow(text.data()));
  }
}

bool Near(int value, int target, int tolerance) { return std::abs(value - target) <= tolerance; }

}  // namespace

std::vector<std::string> TrayTips() {
  std::vector<std::string> texts;
  const HWND taskbar = FindWindowA(kTaskbarClass, nullptr);
  TooltipSearch search;
  if (!taskbar || !GetWindowThreadProcessId(taskbar, &search.taskbarProcess)) return texts;
  EnumWindows(CollectTooltip, reinterpret_cast<LPARAM>(&search));
  const corvix::win::UniqueHandle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, search.taskbarProcess));
  if (!process) return texts;
  for (const HWND tooltip : search.found) ReadTooltipTexts(tooltip, process.get(), texts);
  return texts;
}

std::optional<std::string> TrayTipStartingWith(const std::string& title) {
  for (const std::string& tip : TrayTips()) {
    // A tip shorter than the title compares unequal, so it needs no length check.
    if (tip.compare(0, title.size(), title) == 0) return tip;
  }
  return std::nullopt;
}

TrayLook ShownTrayLook() {
  const HWND taskbar = FindWindowA(kTaskbarClass, nullptr);
  RECT bar = {};
  if (!taskbar || !GetWindowRect(taskbar, &bar)) return TrayLook::None;
  // The notification area sits at the taskbar's right end; a few icons' width of it is enough.
  const int width = 4 * GetSystemMetrics(SM_CXSMICON);
  const int height = bar.bottom - bar.top;
  HDC screen = GetDC(nullptr);
  if (!screen) return TrayLook::None;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  // Four bytes per pixel leave no padding at the end of a row, so the loop can run through the
  // whole picture with one index.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  int amber = 0, green = 0, yellow = 0, red = 0;
  if (bitmap && memory && bits) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, bar.right - width, bar.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the copy must be finished before the bits are
    // read directly.
    GdiFlush();
    const auto* pixels = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < width * height; ++i) {
      const int b = pixels[4 * i], g = pixels[4 * i + 1], r = pixels[4 * i + 2];
      // The warning mark's flat amber; the screens' colours are shaded lighter toward a corner.
      if (Near(r, 245, 12) && Near(g, 160, 12) && b < 45) ++amber;
      if (g > r + 50 && g > b + 50) ++green;
      // The mark's central amber (245, 160, 20) counts in neither this test nor the next: its
      // green is not above 170, and its red exceeds green by 85, not by more than 90.
      if (r > 200 && g > 170 && b < 130 && Near(r, g, 60)) ++yellow;
      if (r > g + 90 && r > b + 90) ++red;
    }
    // A bitmap cannot be deleted properly while it is selected into a device context.
    SelectObject(memory, previous);
  }
  if (memory) DeleteDC(memory);
  if (bitmap) DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  // Amber is asked first because the mark can share the picture with a screen's colour: 5 amber
  // and 40 green pixels mean Stalled.
  if (amber > 4) return TrayLook::Stalled;
  if (green > 8) return TrayLook::Connected;
  if (yellow > 8) return TrayLook::Connecting;
  if (red > 8) return TrayLook::Disconnected;
  return TrayLook::None;
}

const char* Describe(TrayLook look) {
  switch (look) {
    case TrayLook::None:
      return "no icon";
    case TrayLook::Disconnected:
      return "disconnected";
    case TrayLook::Connecting:
      return "connecting";
    case TrayLook::Connected:
      return "connected";
    case TrayLook::Stalled:
      return "stalled";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace e2e
