// The daemon's version line, and the working folder taken from its path.
#include "fuzz_input.h"
#include "version_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const std::string line = input.Text();
  const corvix::DaemonVersion version = corvix::DecideDaemonVersion(line);
  FUZZ_ASSERT(!version.connectedMarker.empty());
  (void)corvix::ProbeWorkingFolder(input.Rest());
  return 0;
}
