// What one more thread costs the process's working set: 20 idle threads with the default stack, 20 with a
// small stack reservation, and 20 that each own a hidden window (as a status window's thread does). Under
// Wine the answer is mostly its own per-thread memory, which no stack size changes, so it bounds what
// fewer or smaller threads can save.
//
//   thread_cost
#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace {

constexpr int kThreads = 20;
constexpr SIZE_T kSmallReservation = 64 * 1024;

DWORD WINAPI Idle(LPVOID) {
  Sleep(INFINITE);
  return 0;
}

DWORD WINAPI WindowOwner(LPVOID) {
  CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

double WorkingSetKb() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.WorkingSetSize) / 1024.0;
}

// Working set added per thread; the threads are left asleep until the process ends.
double CostPerThread(LPTHREAD_START_ROUTINE body, SIZE_T stackSize, DWORD flags) {
  Sleep(200);
  const double before = WorkingSetKb();
  for (int i = 0; i < kThreads; ++i) {
    HANDLE thread = CreateThread(nullptr, stackSize, body, nullptr, flags, nullptr);
    if (!thread) return -1;
    CloseHandle(thread);
  }
  Sleep(1000);
  return (WorkingSetKb() - before) / kThreads;
}

}  // namespace

int main() {
  // The first window of the process loads the window libraries; that is not a thread's cost.
  DestroyWindow(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr));
  const double standard = CostPerThread(Idle, 0, 0);
  const double reserved = CostPerThread(Idle, kSmallReservation, STACK_SIZE_PARAM_IS_A_RESERVATION);
  const double windowed = CostPerThread(WindowOwner, 0, 0);
  std::printf(
      "working set per idle thread: %.0f kB with the default stack, %.0f kB with a %zu kB reservation; "
      "per thread owning a window: %.0f kB\n",
      standard, reserved, kSmallReservation / 1024, windowed);
  return 0;
}
