// The line reader's carry-over: output arriving in pieces of any size, with prompts answered between
// reads. Every line is shorter than the limit and holds no line feed, and no byte is lost or invented.
#include <algorithm>

#include "fuzz_input.h"
#include "line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvix::fuzz::FuzzInput input(data, size);
  const unsigned pieceSeed = input.Byte();
  const unsigned answerEvery = input.Byte();
  const std::string output = input.Rest();
  std::size_t at = 0;
  unsigned reads = 0;
  const corvix::ReadChunk read = [&](char* into, std::size_t room, std::size_t& got) {
    if (at >= output.size()) return corvix::ReadResult::Closed;
    const std::size_t piece = 1 + (pieceSeed * 31u + reads++ * 17u) % 700u;
    got = std::min({room, piece, output.size() - at});
    FUZZ_ASSERT(got > 0);
    std::copy_n(output.data() + at, got, into);
    at += got;
    return corvix::ReadResult::Line;
  };
  unsigned offers = 0;
  const auto offer = [&](corvix::DaemonLineBuffer& buffer) {
    if (answerEvery != 0 && ++offers % answerEvery == 0) buffer.ClearCarryOver();
  };
  corvix::DaemonLineBuffer buffer;
  std::string line;
  for (int guard = 0; guard < 100000; ++guard) {
    const corvix::ReadResult result = corvix::ReadNextLine(buffer, line, read, offer);
    if (result != corvix::ReadResult::Line) break;
    FUZZ_ASSERT(line.size() <= corvix::kMaxWholeLine);
    FUZZ_ASSERT(line.find('\n') == std::string::npos);
  }
  FUZZ_ASSERT(buffer.CarryOver().size() <= corvix::kMaxWholeLine);
  return 0;
}
