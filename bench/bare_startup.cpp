// The least a tray client must do before its hidden window exists: ask the daemon for its version (a
// console child with pipes for its standard handles, as the real program starts it), read the first line,
// and create a hidden window. The start-up benchmark compares corvixgui.exe against this.
//
//   bare_startup DAEMON_EXE WINDOW_CLASS
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Runs "openvpn --version" and returns the first line it prints (empty when it prints nothing).
std::string FirstVersionLine(const std::string& daemonExe) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE outputRead = nullptr, outputWrite = nullptr, inputRead = nullptr, inputWrite = nullptr;
  if (!CreatePipe(&outputRead, &outputWrite, &inheritable, 0)) return {};
  if (!CreatePipe(&inputRead, &inputWrite, &inheritable, 0)) return {};
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = inputRead;
  startup.hStdOutput = outputWrite;
  startup.hStdError = outputWrite;
  char commandLine[] = "openvpn --version";
  const std::string folder = FolderOf(daemonExe);
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(daemonExe.c_str(), commandLine, nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                                      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  CloseHandle(outputWrite);
  CloseHandle(inputRead);
  std::string line;
  if (started) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    char chunk[1024];
    DWORD bytesRead = 0;
    while (line.find('\n') == std::string::npos && ReadFile(outputRead, chunk, sizeof chunk, &bytesRead, nullptr) &&
           bytesRead > 0) {
      line.append(chunk, bytesRead);
    }
    line = line.substr(0, line.find('\n'));
  }
  CloseHandle(outputRead);
  CloseHandle(inputWrite);
  return line;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return 2;
  const std::string daemonExe = __argv[1];
  const char* windowClass = __argv[2];
  if (FirstVersionLine(daemonExe).empty()) return 3;

  WNDCLASSA windowClassInfo = {};
  windowClassInfo.lpfnWndProc = WindowProc;
  windowClassInfo.hInstance = instance;
  windowClassInfo.lpszClassName = windowClass;
  if (!RegisterClassA(&windowClassInfo)) return 4;
  if (!CreateWindowExA(0, windowClass, "bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 230, 200, nullptr,
                       nullptr, instance, nullptr)) {
    return 5;
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
