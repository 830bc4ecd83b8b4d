// scripttool.exe: what the end-to-end scenarios' batch scripts call to leave traces and to wait for the
// test's go-ahead. Run under any other name with other arguments (a program planted where a careless
// command line would find it, or an editor or browser a scenario names), it notes that it ran, with its
// command line and current folder, in "planted-ran.txt" beside itself.
//
//   scripttool note FILE TEXT...   appends TEXT and CR LF to FILE
//   scripttool waitfor FILE MS     waits until FILE exists (exit 0) or MS milliseconds pass (exit 1)
//   scripttool sleep MS
#include <windows.h>

#include <string>

#include "handle.h"
#include "io.h"

namespace {

void AppendLine(const std::string& path, const std::string& text) {
  const fake_daemon::UniqueHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) fake_daemon::WriteAll(file.get(), text + "\r\n");
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int WaitFor(const std::string& path, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!Exists(path)) {
    if (GetTickCount() - start >= ms) return 1;
    Sleep(20);
  }
  return 0;
}

std::string BesideThisProgram(const std::string& name) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "note" && argc > 2) {
    std::string text;
    for (int i = 3; i < argc; ++i) {
      if (i > 3) text += ' ';
      text += argv[i];
    }
    AppendLine(argv[2], text);
    return 0;
  }
  if (command == "waitfor" && argc > 3) return WaitFor(argv[2], static_cast<DWORD>(std::stoul(argv[3])));
  if (command == "sleep" && argc > 2) {
    Sleep(static_cast<DWORD>(std::stoul(argv[2])));
    return 0;
  }
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  AppendLine(BesideThisProgram("planted-ran.txt"), std::string("ran: ") + GetCommandLineA() + "\r\nin: " + folder);
  return 0;
}
