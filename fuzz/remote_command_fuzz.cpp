// What any program on the desktop may send the running instance as a "--command" request.
#include "fuzz_input.h"
#include "remote_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const corvix::RemoteParse parsed = corvix::DecodeRemoteRequest(bytes);
  if (!parsed.request) {
    FUZZ_ASSERT(parsed.failure == corvix::RemoteExit::Usage || parsed.failure == corvix::RemoteExit::NoSuchConfig);
    return 0;
  }
  const std::string& name = parsed.request->name;
  FUZZ_ASSERT(name.size() <= corvix::kRemoteNameCapacity);
  FUZZ_ASSERT(name.find('\0') == std::string::npos);
  // A request taken is one the caller could have sent.
  FUZZ_ASSERT(corvix::EncodeRemoteRequest(*parsed.request) == bytes);
  return 0;
}
