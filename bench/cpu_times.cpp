/*
 * Reads the CPU time the system has counted for a process's threads and its direct children, and
 * prints what was used between two such readings. TakeCpuSnapshot records running totals, so one
 * is taken before the work and one after, and PrintCpuUse subtracts them. A thread or child that
 * cannot be opened or queried is left out of the snapshot instead of counting as zero.
 */
#include "cpu_times.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

double Milliseconds(const FILETIME& time) {
  // FILETIME counts units of 100 ns, 10,000 to the millisecond: a low part of 25,000 gives 2.5 ms.
  // The high part is widened first, as a 32-bit value cannot be shifted by 32.
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
         10000.0;
}

namespace {

// Returns -1 on failure, because 0 is a valid time for a thread that has hardly run.
double ThreadMs(DWORD threadId) {
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
  if (!thread) return -1;
  FILETIME created, exited, kernel, user;
  const BOOL ok = GetThreadTimes(thread, &created, &exited, &kernel, &user);
  CloseHandle(thread);
  return ok ? Milliseconds(kernel) + Milliseconds(user) : -1;
}

double ProcessMs(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return -1;
  FILETIME created, exited, kernel, user;
  const BOOL ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  return ok ? Milliseconds(kernel) + Milliseconds(user) : -1;
}

}  // namespace

CpuSnapshot TakeCpuSnapshot(DWORD processId) {
  CpuSnapshot snapshot;
  // The snapshot covers the whole system, hence the filter by process id in both loops.
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD | TH32CS_SNAPPROCESS, 0);
  if (all == INVALID_HANDLE_VALUE) return snapshot;
  THREADENTRY32 thread = {};
  thread.dwSize = sizeof thread;
  for (BOOL more = Thread32First(all, &thread); more; more = Thread32Next(all, &thread)) {
    if (thread.th32OwnerProcessID != processId) continue;
    const double ms = ThreadMs(thread.th32ThreadID);
    if (ms >= 0) snapshot.threadMs[thread.th32ThreadID] = ms;
  }
  PROCESSENTRY32 process = {};
  process.dwSize = sizeof process;
  for (BOOL more = Process32First(all, &process); more; more = Process32Next(all, &process)) {
    if (process.th32ParentProcessID != processId) continue;
    const double ms = ProcessMs(process.th32ProcessID);
    // Children running the same program share one entry, which starts at 0.
    if (ms >= 0) snapshot.childMs[process.szExeFile] += ms;
  }
  CloseHandle(all);
  return snapshot;
}

void PrintCpuUse(const CpuSnapshot& before, const CpuSnapshot& after, const std::map<DWORD, std::string>& names,
                 double wallSeconds) {
  std::vector<std::pair<double, std::string>> uses;
  for (const auto& [id, ms] : after.threadMs) {
    const auto earlier = before.threadMs.find(id);
    // A thread absent from the first snapshot is charged its whole time.
    const double used = ms - (earlier == before.threadMs.end() ? 0 : earlier->second);
    const auto name = names.find(id);
    uses.emplace_back(used, name != names.end() ? name->second : "thread " + std::to_string(id));
  }
  for (const auto& [name, ms] : after.childMs) {
    const auto earlier = before.childMs.find(name);
    uses.emplace_back(ms - (earlier == before.childMs.end() ? 0 : earlier->second), "child " + name);
  }
  std::sort(uses.rbegin(), uses.rend());
  std::printf("CPU over the %.2f s:", wallSeconds);
  int listed = 0;
  for (const auto& [ms, name] : uses) {
    // The list is sorted, so the first entry under 1 ms ends it, as does a sixth.
    if (listed++ == 5 || ms < 1) break;
    // The percentage is of one core: 500 ms over 2 s gives 25%.
    std::printf(" %s %.0f ms (%.0f%%);", name.c_str(), ms, ms / (wallSeconds * 10));
  }
  std::printf("\n");
}

}  // namespace bench
