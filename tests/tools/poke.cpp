// poke.exe: moves the mouse, clicks and posts commands to the running program, so that a script can
// bring up its menus and windows for screenshots.
//   poke command ID        WM_COMMAND ID to the program's main window
//   poke move X Y          the mouse pointer to X, Y
//   poke click X Y [right|double]
//   poke key VK [COUNT]    presses and releases a virtual key COUNT times
//   poke rect TITLE        prints "X Y WIDTH HEIGHT" of the first visible window whose title holds TITLE
//   poke close TITLE       WM_CLOSE to that window
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Mouse(DWORD flags) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

void Click(int x, int y, const char* how) {
  SetCursorPos(x, y);
  Sleep(100);
  const bool right = how && std::strcmp(how, "right") == 0;
  const int times = how && std::strcmp(how, "double") == 0 ? 2 : 1;
  for (int i = 0; i < times; ++i) {
    Mouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    Mouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
    Sleep(50);
  }
}

void Key(WORD key, int count) {
  for (int i = 0; i < count; ++i) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof input[0]);
    Sleep(100);
  }
}

struct Search {
  const char* title;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && std::strstr(text, search->title)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindVisible(const char* title) {
  Search search{title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int PrintRect(const char* title) {
  const HWND window = FindVisible(title);
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return 1;
  std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Screen pixels as they are, at any display scale: the screenshots crop by them.
  SetProcessDPIAware();
  if (argc >= 3 && std::strcmp(argv[1], "command") == 0) {
    const HWND window = FindWindowA("Quenta-GUI", nullptr);
    return window && PostMessageA(window, WM_COMMAND, std::atoi(argv[2]), 0) ? 0 : 1;
  }
  if (argc >= 4 && std::strcmp(argv[1], "move") == 0) return SetCursorPos(std::atoi(argv[2]), std::atoi(argv[3])) ? 0 : 1;
  if (argc >= 4 && std::strcmp(argv[1], "click") == 0) {
    Click(std::atoi(argv[2]), std::atoi(argv[3]), argc >= 5 ? argv[4] : nullptr);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "key") == 0) {
    Key(static_cast<WORD>(std::atoi(argv[2])), argc >= 4 ? std::atoi(argv[3]) : 1);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "rect") == 0) return PrintRect(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) {
    const HWND window = FindVisible(argv[2]);
    return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  return 2;
}
