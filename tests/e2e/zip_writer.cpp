/*
 * Builds an archive in memory in one pass. Each entry's header and data go straight to the output
 * while its central record collects in a second string, appended after the last entry and followed
 * by the end record. Data is stored uncompressed, so both size fields are equal.
 */
#include "zip_writer.h"

namespace e2e {

namespace {

// Low byte first, as the format demands: 0x0403 becomes 03 04.
void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The fields local headers and central records share: version, flags, method, time, date, CRC, sizes,
// name length and extra length.
void PutCommonFields(std::string& out, const std::string& name, const std::string& data) {
  Put16(out, 20);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0x21);
  Put32(out, Crc32(data));
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Put16(out, static_cast<std::uint32_t>(name.size()));
  Put16(out, 0);
}

}  // namespace

std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : data) {
    crc ^= static_cast<unsigned char>(c);
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string StoredZip(const ZipEntries& entries) {
  std::string out;
  std::string directory;
  for (const auto& [name, data] : entries) {
    // Taken before the header is appended, since the central record must point at it. After a
    // first entry "a" with 3 bytes, the second starts at 30 + 1 + 3 = 34.
    const auto offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034b50);
    PutCommonFields(out, name, data);
    out += name;
    out += data;
    Put32(directory, 0x02014b50);
    Put16(directory, 20);  // made by
    PutCommonFields(directory, name, data);
    Put16(directory, 0);  // comment length
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

}  // namespace e2e
