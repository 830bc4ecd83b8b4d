#include "command_runner.h"

#include <windows.h>

#include "daemon_pipes.h"
#include "exclude_list.h"
#include "unique_handle.h"

namespace corvix {

using win::UniqueHandle;

namespace {

constexpr DWORD kReadPiece = 256;
constexpr SIZE_T kReaderStack = 64 * 1024;

// One stream of the child: a pipe whose read end is ours when it is captured; otherwise the child
// writes to the null device, so it can never block on a pipe nobody reads.
struct ChildStream {
  UniqueHandle read;
  UniqueHandle write;
};

bool OpenStream(ChildStream& stream, bool captured) {
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  if (!captured) {
    stream.write.reset(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                   OPEN_EXISTING, 0, nullptr));
    return stream.write.valid();
  }
  if (!CreatePipe(stream.read.out(), stream.write.out(), &attributes, 0)) return false;
  return SetHandleInformation(stream.read.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// Reads until the child's end is closed (every copy of the write end is gone).
std::string ReadToEnd(HANDLE pipe) {
  std::string bytes;
  char piece[kReadPiece];
  DWORD read = 0;
  while (ReadFile(pipe, piece, sizeof piece, &read, nullptr)) bytes.append(piece, read);
  return bytes;
}

struct StreamReader {
  HANDLE pipe;
  std::string bytes;
};

DWORD WINAPI ReadStreamThread(LPVOID parameter) {
  auto* reader = static_cast<StreamReader*>(parameter);
  reader->bytes = ReadToEnd(reader->pipe);
  return 0;
}

// Route programs and most others need no more than this; without SystemRoot many fail to start.
std::string MinimalEnvironment() {
  char folder[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableA("SystemRoot", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) length = GetWindowsDirectoryA(folder, MAX_PATH);
  std::string block;
  if (length > 0 && length < MAX_PATH) block = "SystemRoot=" + std::string(folder, length);
  block += '\0';
  block += '\0';
  return block;
}

bool StartChild(std::string commandLine, HANDLE output, HANDLE error, PROCESS_INFORMATION& process) {
  if (commandLine.empty()) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = output;
  startup.hStdError = error;
  const std::string environment = MinimalEnvironment();
  // No application name: the system looks for the program of the command line, in this program's folder
  // first. No console window either: nothing flashes up once a second.
  return CreateProcessWithStdHandles(nullptr, commandLine.data(), CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS, nullptr,
                                     startup, process, environment.data());
}

}  // namespace

void RunCommand(const std::string& commandLine, LineList* outputLines, LineList* errorLines) {
  ChildStream output;
  ChildStream error;
  if (!OpenStream(output, outputLines != nullptr) || !OpenStream(error, errorLines != nullptr)) return;
  PROCESS_INFORMATION process = {};
  if (!StartChild(commandLine, output.write.get(), error.write.get(), process)) return;
  const UniqueHandle processHandle(process.hProcess);
  CloseHandle(process.hThread);
  // Only the child holds the write ends now, so a read ends when the child has gone.
  output.write.reset();
  error.write.reset();

  // Both captured: standard error is read beside standard output, so neither pipe can fill up. Without a
  // reader thread it is closed instead; the child then gets an error rather than a wait.
  StreamReader errorReader{error.read.get(), {}};
  UniqueHandle errorThread;
  if (output.read && error.read) {
    errorThread.reset(CreateThread(nullptr, kReaderStack, ReadStreamThread, &errorReader,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!errorThread) error.read.reset();
  }
  if (output.read) *outputLines = SplitTextLines(ReadToEnd(output.read.get()));
  if (errorThread) {
    WaitForSingleObject(errorThread.get(), INFINITE);
  } else if (error.read) {
    errorReader.bytes = ReadToEnd(error.read.get());
  }
  if (errorLines) *errorLines = SplitTextLines(errorReader.bytes);
  WaitForSingleObject(processHandle.get(), INFINITE);
}

}  // namespace corvix
