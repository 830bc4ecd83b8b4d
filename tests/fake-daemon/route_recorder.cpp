// route.exe for the tests: never changes a route. It appends one line to route.record beside itself,
//   <S>|<command line>
// where S is "SystemRoot" when that variable was in its environment and "-" when not, and exits 0.
// When route.delay beside it holds a number, it first waits that many milliseconds (a slow command); text
// after the number and a blank limits the wait to command lines that contain it.
// When route.refuse beside it exists, it then writes that file's text to its standard output and exits 1,
// as the system's route program does when it lacks the rights.
#include <windows.h>

#include <optional>
#include <string>

namespace {

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length < MAX_PATH ? length : 0);
  const std::size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

bool HasVariable(const char* name) {
  char value[8];
  return GetEnvironmentVariableA(name, value, sizeof value) > 0;
}

// Several route commands may run at once: each line goes in with one appending write, and a record file
// held open by another writer is tried again.
void AppendLine(const std::string& path, const std::string& line) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
      return;
    }
    Sleep(10);
  }
}

std::optional<std::string> ReadWhole(const std::string& path) {
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char piece[512];
  DWORD read = 0;
  while (ReadFile(file, piece, sizeof piece, &read, nullptr) && read > 0) text.append(piece, read);
  CloseHandle(file);
  return text;
}

int DelayMs(const std::string& folder, const std::string& commandLine) {
  const HANDLE file = CreateFileA((folder + "\\route.delay").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[128] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  int ms = 0;
  DWORD i = 0;
  for (; i < read && text[i] >= '0' && text[i] <= '9' && ms < 60000; ++i) ms = ms * 10 + (text[i] - '0');
  if (i < read && text[i] == ' ') {
    std::string only(text + i + 1, read - i - 1);
    while (!only.empty() && (only.back() == '\r' || only.back() == '\n')) only.pop_back();
    if (commandLine.find(only) == std::string::npos) return 0;
  }
  return ms;
}

}  // namespace

int main() {
  const std::string folder = OwnFolder();
  const std::string line =
      std::string(HasVariable("SystemRoot") ? "SystemRoot" : "-") + "|" + GetCommandLineA() + "\r\n";
  if (const int delay = DelayMs(folder, GetCommandLineA())) {
    AppendLine(folder + "\\route.started", line);
    Sleep(static_cast<DWORD>(delay));
  }
  AppendLine(folder + "\\route.record", line);
  const std::optional<std::string> refusal = ReadWhole(folder + "\\route.refuse");
  if (!refusal) return 0;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), refusal->data(), static_cast<DWORD>(refusal->size()), &written, nullptr);
  return 1;
}
