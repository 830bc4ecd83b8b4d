/*
 * Connects a child process to this one through pipes on its standard handles and starts it so that
 * it inherits those handles alone. The calls build on each other: CreateDaemonPipes fills a
 * DaemonPipes, DaemonStartupInfo copies the child's ends into a startup block, and
 * CreateProcessWithStdHandles starts the program with that block. The block only borrows the
 * handles, so the DaemonPipes must keep them open until the start has returned. A pipe failure is
 * shown to the user by message number, while a failed start is left to the caller through the last
 * error.
 */
#include "daemon_pipes.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "messages.h"
#include "process_start.h"

namespace corvix {

using win::UniqueHandle;

namespace {

// Security attributes that make the handles inheritable while keeping the process's default protection.
class InheritableAttributes {
 public:
  bool Prepare() {
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION)) {
      ShowMessageById(1209);
      return false;
    }
    // FALSE for "DACL present" means the default protection applies; TRUE with a null DACL would
    // instead open the pipe to everyone.
    if (!SetSecurityDescriptorDacl(&descriptor_, FALSE, nullptr, FALSE)) {
      ShowMessageById(1210);
      return false;
    }
    attributes_.nLength = sizeof attributes_;
    // Points into this same object, so it must stay in place and alive while the attributes are in
    // use.
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = TRUE;
    return true;
  }
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
};

bool DuplicateForThisProcess(HANDLE source, UniqueHandle& target, BOOL inheritable) {
  const HANDLE self = GetCurrentProcess();
  return DuplicateHandle(self, source, self, target.out(), 0, inheritable, DUPLICATE_SAME_ACCESS) != 0;
}

// A pipe whose read end (ours, not inheritable) takes overlapped reads, which an anonymous pipe never does.
// It has one instance, made here first, and its write end is opened at once: no other process can take it.
bool CreateOverlappedPipe(UniqueHandle& ours, UniqueHandle& theirs, SECURITY_ATTRIBUTES* inheritable) {
  // Keeps names apart within one clock tick: the first two pipes of process 1234 at tick 5000 end
  // in 1234-0-5000 and 1234-1-5000.
  static std::atomic<unsigned> serial{0};
  const std::string name = "\\\\.\\pipe\\corvix-output-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(serial.fetch_add(1)) + "-" + std::to_string(GetTickCount64());
  constexpr DWORD kBufferBytes = 64 * 1024;
  ours.reset(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                              kBufferBytes, 0, nullptr));
  if (!ours) return false;
  // Opened without the overlapped flag, so the child gets an ordinary synchronous handle for its
  // output.
  theirs.reset(CreateFileA(name.c_str(), GENERIC_WRITE, 0, inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return theirs.valid();
}

bool Fail(UINT messageId) {
  ShowMessageById(messageId);
  return false;
}

// Releases a process-thread attribute list built by BuildHandleList.
struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const { DeleteProcThreadAttributeList(list); }
};

}  // namespace

bool CreateDaemonPipes(DaemonPipes& pipes, bool withErrorWrite, const PipeMessages& messages, OutputReads reads) {
  InheritableAttributes attributes;
  if (!attributes.Prepare()) return false;
  UniqueHandle outputReadTemporary;
  UniqueHandle inputWriteTemporary;
  if (reads == OutputReads::Overlapped) {
    if (!CreateOverlappedPipe(pipes.outputRead, pipes.outputWrite, attributes.get())) return Fail(1211);
  } else if (!CreatePipe(outputReadTemporary.out(), pipes.outputWrite.out(), attributes.get(), 0)) {
    return Fail(1211);
  }
  // A duplicate of the output's write end, so error text arrives in the same stream as the output.
  if (withErrorWrite && !DuplicateForThisProcess(pipes.outputWrite.get(), pipes.errorWrite, TRUE)) return Fail(1212);
  if (!CreatePipe(pipes.inputRead.out(), inputWriteTemporary.out(), attributes.get(), 0))
    return Fail(messages.inputPipe);
  // Our ends are swapped for copies that cannot be inherited. With overlapped reads the temporary
  // is empty and outputRead is already ours.
  if (outputReadTemporary && !DuplicateForThisProcess(outputReadTemporary.get(), pipes.outputRead, FALSE)) {
    return Fail(1214);
  }
  if (!DuplicateForThisProcess(inputWriteTemporary.get(), pipes.inputWrite, FALSE)) return Fail(1215);
  // Both are closed before either result is tested, so one failure does not skip the other. A
  // leftover write end would keep the child from seeing the end of its input.
  const bool outputClosed = outputReadTemporary.close();
  const bool inputClosed = inputWriteTemporary.close();
  if (!outputClosed || !inputClosed) return Fail(1216);
  return true;
}

STARTUPINFOA DaemonStartupInfo(const DaemonPipes& pipes) {
  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
  // Replaces the flags taken over from our own start, so its window size, position and show state
  // are not applied to the child.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipes.inputRead.get();
  startup.hStdOutput = pipes.outputWrite.get();
  startup.hStdError = pipes.errorWrite.get();
  return startup;
}

bool CreateProcessWithStdHandles(const char* exePath, char* commandLine, DWORD creationFlags, const char* folder,
                                 STARTUPINFOA& startup, PROCESS_INFORMATION& process, const char* environment) {
  std::vector<HANDLE> inherited;
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    bool known = false;
    // Windows rejects a handle list that names a handle twice: input A with output and error both
    // B gives {A, B}.
    for (HANDLE seen : inherited) known = known || seen == handle;
    if (handle && !known) inherited.push_back(handle);
  }
  SIZE_T size = 0;
  // Expected to fail; it only reports the size needed.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
  std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter> listOwner(list);
  // The list keeps a pointer to the array, not a copy, so inherited must outlive it.
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return false;
  }
  STARTUPINFOEXA extended = {};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  extended.lpAttributeList = list;
  const char* currentFolder = (folder && *folder) ? folder : nullptr;
  const bool started = win::StartProcessRetrying([&] {
    return CreateProcessA(exePath, commandLine, nullptr, nullptr, TRUE, creationFlags | EXTENDED_STARTUPINFO_PRESENT,
                          const_cast<char*>(environment), currentFolder, &extended.StartupInfo, &process);
  });
  // The caller reports the start's own error, not one the clean-up left.
  const DWORD error = GetLastError();
  // The list is deleted here while its storage still exists.
  listOwner.reset();
  SetLastError(error);
  return started;
}

}  // namespace corvix
