#include "daemon_pipes.h"

#include <memory>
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
    if (!SetSecurityDescriptorDacl(&descriptor_, FALSE, nullptr, FALSE)) {
      ShowMessageById(1210);
      return false;
    }
    attributes_.nLength = sizeof attributes_;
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

bool Fail(UINT messageId) {
  ShowMessageById(messageId);
  return false;
}

// Releases a process-thread attribute list built by BuildHandleList.
struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const { DeleteProcThreadAttributeList(list); }
};

}  // namespace

bool CreateDaemonPipes(DaemonPipes& pipes, bool withErrorWrite, const PipeMessages& messages) {
  InheritableAttributes attributes;
  if (!attributes.Prepare()) return false;
  UniqueHandle outputReadTemporary;
  UniqueHandle inputWriteTemporary;
  if (!CreatePipe(outputReadTemporary.out(), pipes.outputWrite.out(), attributes.get(), 0)) return Fail(1211);
  if (withErrorWrite && !DuplicateForThisProcess(pipes.outputWrite.get(), pipes.errorWrite, TRUE)) return Fail(1212);
  if (!CreatePipe(pipes.inputRead.out(), inputWriteTemporary.out(), attributes.get(), 0))
    return Fail(messages.inputPipe);
  if (!DuplicateForThisProcess(outputReadTemporary.get(), pipes.outputRead, FALSE)) return Fail(1214);
  if (!DuplicateForThisProcess(inputWriteTemporary.get(), pipes.inputWrite, FALSE)) return Fail(1215);
  const bool outputClosed = outputReadTemporary.close();
  const bool inputClosed = inputWriteTemporary.close();
  if (!outputClosed || !inputClosed) return Fail(1216);
  return true;
}

STARTUPINFOA DaemonStartupInfo(const DaemonPipes& pipes) {
  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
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
    for (HANDLE seen : inherited) known = known || seen == handle;
    if (handle && !known) inherited.push_back(handle);
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
  std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter> listOwner(list);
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
  listOwner.reset();
  SetLastError(error);
  return started;
}

}  // namespace corvix
