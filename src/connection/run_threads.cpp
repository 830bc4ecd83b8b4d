#include "run_threads.h"

#include <atomic>
#include <memory>

#include "sent_message_wait.h"

namespace corvix {

namespace {

// The run threads use little stack of their own; the rest is Wine's or the system's dialog code, which
// keeps well within this. A default stack would commit about 1 MB a thread under Wine.
constexpr SIZE_T kRunThreadStack = 256 * 1024;
constexpr DWORD kWaitStepMs = 20;

std::atomic<bool> g_shuttingDown{false};
std::atomic<int> g_runningMonitors{0};

struct ThreadStart {
  RunThreadBody body;
  RunTicket ticket;
  bool isMonitor;
};

DWORD WINAPI RunThread(LPVOID parameter) {
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  delete static_cast<ThreadStart*>(parameter);
  start.body(start.ticket);
  if (start.isMonitor) g_runningMonitors.fetch_sub(1);
  return 1;
}

DWORD WINAPI WorkerThread(LPVOID parameter) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

win::UniqueHandle StartWorkerThread(std::function<void()> body) {
  auto start = std::make_unique<std::function<void()>>(std::move(body));
  win::UniqueHandle thread(
      CreateThread(nullptr, kRunThreadStack, WorkerThread, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (thread) start.release();  // the thread owns it now
  return thread;
}

bool StartRunThread(RunThreadBody body, RunTicket ticket, bool isMonitor) {
  auto* start = new ThreadStart{body, ticket, isMonitor};
  if (isMonitor) g_runningMonitors.fetch_add(1);
  HANDLE thread = CreateThread(nullptr, kRunThreadStack, RunThread, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) {
    if (isMonitor) g_runningMonitors.fetch_sub(1);
    delete start;
    return false;
  }
  CloseHandle(thread);  // never joined
  return true;
}

void BeginEngineShutdown() { g_shuttingDown = true; }

bool EngineShuttingDown() { return g_shuttingDown.load(); }

bool WaitForMonitorThreads(DWORD timeoutMs) {
  for (DWORD waited = 0; g_runningMonitors.load() > 0; waited += kWaitStepMs) {
    if (waited >= timeoutMs) return false;
    win::SleepAnsweringSentMessages(kWaitStepMs);
  }
  return true;
}

}  // namespace corvix
