// A stand-in for the daemon's interactive service: serves its pipe as the service does, one client per pipe
// instance, and answers each startup message as interactiveservice.txt beside it says (see README.md). What
// each client asked for goes to interactiveservice.record beside it; the standard input text never does.
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>

#include "daemon_start.h"
#include "handle.h"
#include "replies.h"
#include "startup_message.h"

namespace fake_service {
namespace {

constexpr const wchar_t* kPipeName = L"\\\\.\\pipe\\openvpn\\service";
constexpr DWORD kPipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;

std::wstring Beside(const wchar_t* fileName) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  const std::size_t slash = folder.find_last_of(L'\\');
  return (slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1)) + fileName;
}

// CR, LF and backslash made visible, so a reply fits on one record line.
std::string Visible(const std::string& text) {
  std::string visible;
  for (const char c : text) {
    if (c == '\r')
      visible += "\\r";
    else if (c == '\n')
      visible += "\\n";
    else if (c == '\\')
      visible += "\\\\";
    else
      visible += c;
  }
  return visible;
}

void Note(const std::string& key, const std::string& value) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  UniqueHandle file(CreateFileW(Beside(L"interactiveservice.record").c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string line = key + ": " + value + "\r\n";
  DWORD written = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The first word of interactiveservice.txt, read for each client; "start" when there is none.
std::string Behaviour() {
  UniqueHandle file(CreateFileW(Beside(L"interactiveservice.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  char text[64] = {};
  DWORD read = 0;
  if (file) ReadFile(file.get(), text, sizeof text - 1, &read, nullptr);
  std::string word(text, read);
  const std::size_t end = word.find_first_of(" \r\n\t");
  word = word.substr(0, end);
  return word.empty() ? "start" : word;
}

// One whole message of the message-mode pipe.
bool ReadMessage(HANDLE pipe, std::wstring& message) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    const BOOL whole = ReadFile(pipe, buffer, sizeof buffer, &read, nullptr);
    bytes.append(buffer, read);
    if (whole) break;
    if (GetLastError() != ERROR_MORE_DATA) return false;
  }
  message.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  return !bytes.empty() && bytes.size() % sizeof(wchar_t) == 0;
}

void Reply(HANDLE pipe, const std::wstring& text) {
  DWORD written = 0;
  WriteFile(pipe, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  Note("reply", Visible(Utf8(text)));
}

void Hangup(HANDLE pipe, const char* why) {
  FlushFileBuffers(pipe);
  DisconnectNamedPipe(pipe);
  Note("disconnected", why);
}

void RecordRequest(const StartupMessage& startup) {
  Note("folder", Utf8(startup.folder));
  Note("options", Utf8(startup.options));
  // The input is the channel's password: only its form is kept.
  const bool lineEnd = !startup.input.empty() && startup.input.back() == L'\n';
  Note("stdin", std::to_string(startup.input.size()) + " characters" + (lineEnd ? ", line end" : ", no line end"));
}

// Starts the daemon, gives its id, and (unless told to go at once) stays until it ends, then says how it
// ended when that was an error.
void StartAndFollow(HANDLE pipe, const StartupMessage& startup, bool leaveAtOnce) {
  StartedDaemon daemon;
  if (!StartDaemon(Beside(L"openvpn.exe"), startup.folder, startup.options, daemon)) {
    Reply(pipe, ErrorReply(GetLastError(), L"CreateProcessAsUser"));
    return Hangup(pipe, "no daemon");
  }
  Note("pid", std::to_string(daemon.id));
  Reply(pipe, ProcessIdReply(daemon.id));
  WriteInput(daemon, Utf8(startup.input));
  if (leaveAtOnce) return Hangup(pipe, "after the process id");
  WaitForSingleObject(daemon.process.get(), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(daemon.process.get(), &exitCode);
  Note("daemon-exit", std::to_string(exitCode));
  if (exitCode != 0) Reply(pipe, DaemonExitReply(exitCode));
  Hangup(pipe, "the daemon ended");
}

void Serve(UniqueHandle pipe) {
  std::wstring message;
  if (!ReadMessage(pipe.get(), message)) return Hangup(pipe.get(), "no startup message");
  const std::string behaviour = Behaviour();
  Note("behaviour", behaviour);
  const auto startup = ParseStartupMessage(message);
  if (!startup) {
    Reply(pipe.get(), ErrorReply(kStartupData, L"GetStartupData"));
    return Hangup(pipe.get(), "malformed startup message");
  }
  RecordRequest(*startup);
  if (behaviour == "refuse") {
    Reply(pipe.get(), ConfigLocationRefusal(startup->folder, startup->options));
    return Hangup(pipe.get(), "refused");
  }
  if (behaviour == "silent") {
    // Keeps the client waiting, and the pipe open, until the stand-in is ended.
    Sleep(INFINITE);
  }
  StartAndFollow(pipe.get(), *startup, behaviour == "close-after-pid");
}

}  // namespace
}  // namespace fake_service

int main() {
  using namespace fake_service;
  DWORD firstInstance = FILE_FLAG_FIRST_PIPE_INSTANCE;
  for (;;) {
    UniqueHandle pipe(CreateNamedPipeW(kPipeName, PIPE_ACCESS_DUPLEX | firstInstance, kPipeMode,
                                       PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr));
    if (!pipe) {
      Note("error", "cannot create the pipe: " + std::to_string(GetLastError()));
      return 1;
    }
    if (firstInstance) Note("ready", "listening");
    firstInstance = 0;
    if (!ConnectNamedPipe(pipe.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
    Note("client", "connected");
    std::thread(Serve, std::move(pipe)).detach();
  }
}
