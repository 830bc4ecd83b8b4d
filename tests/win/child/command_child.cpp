// A child for the command runner's tests, found beside win_tests.exe:
//   command_child lines   three lines on standard output (CR LF, the last without), one on standard error
//   command_child env     the names of its environment variables, one per line
//   command_child flood   512 KiB on standard error, then 512 KiB and "done" on standard output
#include <windows.h>

#include <cstring>
#include <string>

namespace {

void Write(DWORD stream, const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void WriteEnvironmentNames() {
  char* block = GetEnvironmentStringsA();
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
    const char* equals = std::strchr(entry + 1, '=');  // a name may start with "=" (drive folders)
    Write(STD_OUTPUT_HANDLE, std::string(entry, equals ? equals : entry + std::strlen(entry)) + "\r\n");
  }
  FreeEnvironmentStringsA(block);
}

void Flood() {
  const std::string block(64 * 1024, 'x');
  for (int i = 0; i < 8; ++i) Write(STD_ERROR_HANDLE, block);
  for (int i = 0; i < 8; ++i) Write(STD_OUTPUT_HANDLE, block);
  Write(STD_OUTPUT_HANDLE, "\r\ndone\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "lines") {
    Write(STD_OUTPUT_HANDLE, "first line\r\nsecond line\r\n\r\nlast line");
    Write(STD_ERROR_HANDLE, "a warning\r\n");
  } else if (mode == "env") {
    WriteEnvironmentNames();
  } else if (mode == "flood") {
    Flood();
  }
  return 0;
}
