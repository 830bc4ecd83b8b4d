/*
 * Builds numbered lines in memory and writes them one by one or gathered into blocks of about 64
 * KiB.
 */
#include "flood.h"

#include <string>

#include "io.h"

namespace fake_daemon {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr std::string_view kFiller = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

void AppendLine(std::string& block, unsigned long number, unsigned long length) {
  std::string line = std::to_string(number) + ' ';
  while (line.size() < length) line += kFiller[(number + line.size()) % kFiller.size()];
  line.resize(length);
  block += line;
  block += "\r\n";
}

}  // namespace

void Flood(unsigned long lines, unsigned long length, FloodWrites writes) {
  // With 1 as the limit every line is written at once, since even an empty one has its CR LF.
  const size_t flushAt = writes == FloodWrites::Lines ? 1 : kBlockBytes;
  std::string block;
  block.reserve(kBlockBytes + length + 2);
  for (unsigned long number = 1; number <= lines; ++number) {
    AppendLine(block, number, length);
    if (block.size() >= flushAt) {
      WriteOut(block);
      block.clear();
    }
  }
  if (!block.empty()) WriteOut(block);
}

}  // namespace fake_daemon
