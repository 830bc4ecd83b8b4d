#include "run_handles.h"

#include "connection_hooks.h"

#include <mutex>

#include "globals.h"

namespace corvix {

namespace {

using Lock = std::lock_guard<std::mutex>;

void CloseRecordHandle(std::atomic<void*>& field) {
  if (HANDLE handle = field.exchange(nullptr)) CloseHandle(handle);
}

// Called with the run lock held, once the exit event is set.
void ReleaseUnansweredPrompt(ConnectionRecord& record) {
  if (record.unanswered_prompt.exchange(false)) CloseRecordHandle(record.stdin_write);
}

}  // namespace

void PublishRunHandles(ConnectionRecord& record, RunHandles handles) {
  Lock lock(record.runLock);
  record.unanswered_prompt = false;
  record.stdin_write = handles.stdinWrite.release();
  record.stdout_read = handles.stdoutRead.release();
  if (HANDLE previous = record.process.exchange(handles.process.release())) CloseHandle(previous);
  record.exit_event = handles.exitEvent.release();
}

void PublishDaemonProcess(ConnectionRecord& record, win::UniqueHandle process) {
  Lock lock(record.runLock);
  if (HANDLE previous = record.process.exchange(process.release())) CloseHandle(previous);
}

void MarkUnansweredPrompt(ConnectionRecord& record) {
  Lock lock(record.runLock);
  record.unanswered_prompt = true;
  // A stop that came first would otherwise leave the daemon waiting.
  const HANDLE event = record.exit_event.load();
  if (event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) ReleaseUnansweredPrompt(record);
}

bool WriteRunInput(ConnectionRecord& record, std::string_view bytes) {
  // The write goes to a handle of its own, outside the run lock: a daemon that stops reading would
  // otherwise hold every thread that takes the lock (the window's log tick, the menu, Disconnect). A stop
  // meanwhile still ends the daemon, and the write then fails on the closed pipe.
  win::UniqueHandle pipe;
  {
    Lock lock(record.runLock);
    const HANDLE input = record.stdin_write.load();
    HANDLE copy = nullptr;
    if (!input ||
        !DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    pipe.reset(copy);
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool SignalRunExit(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  HANDLE event = record.exit_event.load();
  if (record.run != run || !event) return false;
  SetEvent(event);
  ReleaseUnansweredPrompt(record);
  return true;
}

void SignalDaemonExit(ConnectionRecord& record) {
  Lock lock(record.runLock);
  if (HANDLE event = record.exit_event.load()) {
    SetEvent(event);
    ReleaseUnansweredPrompt(record);
  }
}

bool RunHasDaemon(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  return record.run == run && record.exit_event.load() != nullptr;
}

void CloseRunHandles(ConnectionRecord& record, bool endDaemon) {
  Lock lock(record.runLock);
  if (HANDLE event = record.exit_event.load(); event && endDaemon) SetEvent(event);
  record.unanswered_prompt = false;
  CloseRecordHandle(record.stdin_write);
  CloseRecordHandle(record.stdout_read);
  CloseRecordHandle(record.exit_event);
  CloseRecordHandle(record.process);
}

void AbandonRun(int index, RunId run) {
  ConnectionRecord& record = TheTable().records[index];
  CloseRunHandles(record, true);
  TheConnectionHooks().deleteProxyAuthFile(index, run);
  ReleaseRun(record, run);
}

}  // namespace corvix
