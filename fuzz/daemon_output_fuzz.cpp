// Daemon output lines: the connecting tests, the restart and route markers, the assigned address.
#include "fuzz_input.h"
#include "output_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string marker = input.Text();
  const std::string line = input.Rest();
  const corvix::ConnectingLineVerdict verdict = corvix::ReadConnectingLine(line, marker);
  if (verdict.assignedIp) FUZZ_ASSERT(verdict.assignedIp->size() <= 15);
  FUZZ_ASSERT(corvix::ExtractAssignedIp(line).size() <= 15);
  (void)corvix::IsRestartingLine(line);
  (void)corvix::IsRouteAddLine(line);
  return 0;
}
