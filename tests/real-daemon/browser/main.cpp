// tierbrowser.exe: the real-daemon tier's web browser, registered in its Wine prefix for http and https.
//   tierbrowser.exe <control folder> <url>
//   tierbrowser.exe <url>        (the control folder in "<this program>.control")
// It appends the URL to browser.record in the control folder and, for a sign-in page of the tier
// (".../approve?session=<id>"), asks the tier's watcher to approve that session, as a user signing in would.
// While hold-sign-in exists in the control folder it waits first, so a scenario can look at the program
// while the sign-in is still open.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct LocalFreeDeleter {
  void operator()(LPWSTR* pointer) const { LocalFree(pointer); }
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::vector<std::wstring> Arguments() {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> list(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::wstring> arguments;
  for (int i = 0; list && i < count; ++i) arguments.emplace_back(list.get()[i]);
  return arguments;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// Two pages may be opened at once: the record is appended to by one writer at a time, the others wait.
bool AppendLine(const fs::path& path, const std::string& line) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const HANDLE opened = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      const UniqueHandle file(opened);
      DWORD written = 0;
      return WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
             written == line.size();
    }
    Sleep(10);
  }
  return false;
}

// The session of a tier sign-in page; empty for any other address.
std::string SessionOf(const std::string& url) {
  const std::string marker = "/approve?session=";
  const std::size_t at = url.find(marker);
  if (at == std::string::npos) return {};
  std::string session = url.substr(at + marker.size());
  for (const char c : session) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return session;
}

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The watcher's protocol: the request is written under another name and renamed, and the answer, under a
// name of this process's own, holds ok or fail.
bool RequestApproval(const fs::path& control, const std::string& session) {
  const std::string tag = "browser-" + std::to_string(GetCurrentProcessId());
  const fs::path request = control / ("request." + tag);
  const fs::path answer = control / ("done." + tag);
  fs::path pending = request;
  pending += ".new";
  {
    std::ofstream out(pending, std::ios::binary | std::ios::trunc);
    out << "approve " << session << "\n";
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(pending, request, error);
  if (error) return false;
  std::string text;
  const bool answered = WaitUntil(
      [&] {
        std::ifstream in(answer, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
        return !text.empty() && text.back() == '\n';
      },
      60s);
  fs::remove(answer, error);
  return answered && text == "ok\n";
}

}  // namespace

// The control folder: the first argument, or else the one line of "<this program>.control" beside it.
fs::path ControlFolder(const std::vector<std::wstring>& arguments) {
  if (arguments.size() == 3) return arguments[1];
  std::ifstream in(fs::path(arguments[0] + L".control"));
  std::string folder;
  std::getline(in, folder);
  return fs::path(folder);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::vector<std::wstring> arguments = Arguments();
  if (arguments.size() != 2 && arguments.size() != 3) return 2;
  const fs::path control = ControlFolder(arguments);
  if (control.empty()) return 2;
  const std::string url = Utf8(arguments.back());
  if (!AppendLine(control / "browser.record", url + "\r\n")) return 3;
  const std::string session = SessionOf(url);
  if (session.empty()) return 0;
  if (!WaitUntil([&] { return !fs::exists(control / "hold-sign-in"); }, 180s)) return 4;
  return RequestApproval(control, session) ? 0 : 5;
}
