#pragma once
// CPU time used by each thread of a process and by its child processes between two moments: where a
// benchmark run's time goes inside the program.
#include <windows.h>

#include <map>
#include <string>

namespace bench {

struct CpuSnapshot {
  std::map<DWORD, double> threadMs;       // thread id -> user + kernel time
  std::map<std::string, double> childMs;  // child program name -> user + kernel time, summed
};

CpuSnapshot TakeCpuSnapshot(DWORD processId);

double Milliseconds(const FILETIME& time);

// Prints what each thread and child used from `before` to `after`, largest first. `names` labels known
// thread ids; the others are listed by id.
void PrintCpuUse(const CpuSnapshot& before, const CpuSnapshot& after, const std::map<DWORD, std::string>& names,
                 double wallSeconds);

}  // namespace bench
