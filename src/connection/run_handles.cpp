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

}  // namespace

void PublishRunHandles(ConnectionRecord& record, RunHandles handles) {
  Lock lock(record.runLock);
  record.stdin_write = handles.stdinWrite.release();
  record.stdout_read = handles.stdoutRead.release();
  if (HANDLE previous = record.process.exchange(handles.process.release())) CloseHandle(previous);
  record.exit_event = handles.exitEvent.release();
}

bool SignalRunExit(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  HANDLE event = record.exit_event.load();
  if (record.run != run || !event) return false;
  SetEvent(event);
  return true;
}

void SignalDaemonExit(ConnectionRecord& record) {
  Lock lock(record.runLock);
  if (HANDLE event = record.exit_event.load()) SetEvent(event);
}

bool RunHasDaemon(ConnectionRecord& record, RunId run) {
  Lock lock(record.runLock);
  return record.run == run && record.exit_event.load() != nullptr;
}

void CloseRunHandles(ConnectionRecord& record, bool endDaemon) {
  Lock lock(record.runLock);
  if (HANDLE event = record.exit_event.load(); event && endDaemon) SetEvent(event);
  CloseRecordHandle(record.stdin_write);
  CloseRecordHandle(record.stdout_read);
  CloseRecordHandle(record.exit_event);
  CloseRecordHandle(record.process);
}

void AbandonRun(int index, RunId run) {
  ConnectionRecord& record = TheTable().records[index];
  CloseRunHandles(record, true);
  DeleteProxyAuthFile(index, run);
  ReleaseRun(record, run);
}

}  // namespace corvix
