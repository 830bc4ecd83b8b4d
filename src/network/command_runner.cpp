#include "command_runner.h"

#include <windows.h>

#include <memory>

#include "daemon_pipes.h"
#include "exclude_list.h"
#include "program_lookup.h"
#include "unique_handle.h"

namespace corvix {

using win::UniqueHandle;

namespace {

constexpr DWORD kReadPiece = 256;
constexpr SIZE_T kReaderStack = 64 * 1024;
// After the child has gone its pipes close at once, unless a child of its own
// still holds them.
constexpr DWORD kReaderGraceMs = 2000;
constexpr DWORD kEndedChildWaitMs = 2000;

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
    stream.write.reset(
        CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING, 0, nullptr));
    return stream.write.valid();
  }
  if (!CreatePipe(stream.read.out(), stream.write.out(), &attributes, 0)) return false;
  return SetHandleInformation(stream.read.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// A captured stream read to its end on a thread of its own. The reader owns its
// pipe and bytes and is shared with its thread, so a reader that never ends (a
// grandchild holds the pipe) can be left behind.
struct StreamReader {
  UniqueHandle pipe;
  std::string bytes;
};

DWORD WINAPI ReadStreamThread(LPVOID parameter) {
  const std::unique_ptr<std::shared_ptr<StreamReader>> owner(static_cast<std::shared_ptr<StreamReader>*>(parameter));
  StreamReader& reader = **owner;
  char piece[kReadPiece];
  DWORD read = 0;
  while (ReadFile(reader.pipe.get(), piece, sizeof piece, &read, nullptr)) reader.bytes.append(piece, read);
  return 0;
}

struct RunningReader {
  std::shared_ptr<StreamReader> reader;
  UniqueHandle thread;
};

// Starts a reader for a captured stream; false when the thread cannot be made.
bool StartReader(ChildStream& stream, RunningReader& running) {
  if (!stream.read) return true;
  running.reader = std::make_shared<StreamReader>();
  running.reader->pipe = std::move(stream.read);
  auto* parameter = new std::shared_ptr<StreamReader>(running.reader);
  running.thread.reset(
      CreateThread(nullptr, kReaderStack, ReadStreamThread, parameter, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (running.thread) return true;
  delete parameter;
  running.reader.reset();
  return false;
}

// The lines of a reader that has ended within the grace time; a list is left as
// it was otherwise.
void TakeLines(RunningReader& running, LineList* lines) {
  if (!lines || !running.thread) return;
  if (WaitForSingleObject(running.thread.get(), kReaderGraceMs) != WAIT_OBJECT_0) return;
  *lines = SplitTextLines(running.reader->bytes);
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

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FirstWord(const std::string& commandLine) { return commandLine.substr(0, commandLine.find(' ')); }

bool StartChild(std::string commandLine, HANDLE output, HANDLE error, PROCESS_INFORMATION& process) {
  const std::string program = FindProgram(FirstWord(commandLine), CommandFolders(), IsFile);
  if (program.empty()) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = output;
  startup.hStdError = error;
  const std::string environment = MinimalEnvironment();
  // Named by its full path, so nothing is searched for. No console window
  // either: nothing flashes up once a second.
  return CreateProcessWithStdHandles(program.c_str(), commandLine.data(), CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS,
                                     nullptr, startup, process, environment.data());
}

CommandOutcome WaitForChild(HANDLE process, DWORD timeoutMs, HANDLE cancelEvent) {
  const HANDLE handles[] = {process, cancelEvent};
  const DWORD count = cancelEvent ? 2 : 1;
  const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
  if (waited == WAIT_OBJECT_0) return CommandOutcome::Ended;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, kEndedChildWaitMs);
  return waited == WAIT_OBJECT_0 + 1 ? CommandOutcome::Cancelled : CommandOutcome::TimedOut;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> CommandFolders() {
  std::vector<std::string> folders;
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.push_back(FolderOf(std::string(path, length)));
  length = GetSystemDirectoryA(path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.emplace_back(path, length);
  return folders;
}

CommandOutcome RunCommand(const std::string& commandLine, LineList* outputLines, LineList* errorLines,
                          unsigned long timeoutMs, void* cancelEvent) {
  ChildStream output;
  ChildStream error;
  if (!OpenStream(output, outputLines != nullptr) || !OpenStream(error, errorLines != nullptr)) {
    return CommandOutcome::NotStarted;
  }
  PROCESS_INFORMATION process = {};
  if (!StartChild(commandLine, output.write.get(), error.write.get(), process)) return CommandOutcome::NotStarted;
  const UniqueHandle processHandle(process.hProcess);
  CloseHandle(process.hThread);
  // Only the child holds the write ends now, so a read ends when the child has gone.
  output.write.reset();
  error.write.reset();

  // Both streams are read beside each other while the child runs, so neither
  // pipe can fill up. A stream whose reader cannot start is closed: the child
  // then gets an error rather than a wait.
  RunningReader outputReader;
  RunningReader errorReader;
  if (!StartReader(output, outputReader)) output.read.reset();
  if (!StartReader(error, errorReader)) error.read.reset();
  const CommandOutcome outcome = WaitForChild(processHandle.get(), timeoutMs, static_cast<HANDLE>(cancelEvent));
  TakeLines(outputReader, outputLines);
  TakeLines(errorReader, errorLines);
  return outcome;
}

}  // namespace corvix
