/*
 * Unpacks a zip archive from a view of its bytes: the end record is found from the tail, it leads
 * to the central directory, and each directory record leads to a local header and its data. The
 * directory is the reference: sizes and CRC for unpacking come from it, while local headers and
 * trailing descriptors are only compared with it. The first step that reports a problem ends the
 * read, and the caller gets that problem with no entries. Limits are applied to declared sizes
 * before anything is unpacked.
 */
#include "zip_archive.h"

#include <zlib.h>

#include <optional>

namespace corvix {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
// Sizes of the fixed part of each record; names, extra fields and comments of variable length
// follow it.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxCommentSize = 0xFFFF;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagMaskedHeader = 0x2000;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

// Little-endian fields at fixed offsets; callers check the range first.
std::uint16_t Read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The low half comes first: the bytes 50 4B 05 06 give 0x4b50 and 0x0605, together 0x06054b50.
std::uint32_t Read32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Read16(bytes, at)) | static_cast<std::uint32_t>(Read16(bytes, at + 2)) << 16;
}

// Subtracts instead of adding, so a huge offset or length cannot wrap round. With 100 bytes,
// offset 90 and length 20 fail because only 10 are left.
bool Fits(std::string_view bytes, std::uint64_t offset, std::uint64_t length) {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

struct EndRecord {
  // Where the record was found, not a field of it; the directory must end exactly here.
  std::size_t position = 0;
  std::uint16_t disk = 0;
  std::uint16_t directoryDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t entries = 0;
  std::uint32_t directorySize = 0;
  std::uint32_t directoryOffset = 0;
};

// The end record is the last one whose comment reaches exactly to the end of the file; a signature
// inside a comment does not satisfy that.
std::optional<EndRecord> FindEndRecord(std::string_view bytes) {
  if (bytes.size() < kEndSize) return std::nullopt;
  const std::size_t last = bytes.size() - kEndSize;
  // The comment length is a 16-bit field, so the record starts at most 65535 bytes before the last
  // possible place. In a file of 100000 bytes the search runs from 99978 down to 34443.
  const std::size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
  // Starts one above and steps down after the test, so the body sees both `last` and `first`, and
  // the unsigned index ends cleanly when `first` is 0.
  for (std::size_t at = last + 1; at-- > first;) {
    if (Read32(bytes, at) != kEndSignature) continue;
    if (at + kEndSize + Read16(bytes, at + 20) != bytes.size()) continue;
    EndRecord end;
    end.position = at;
    end.disk = Read16(bytes, at + 4);
    end.directoryDisk = Read16(bytes, at + 6);
    end.entriesOnDisk = Read16(bytes, at + 8);
    end.entries = Read16(bytes, at + 10);
    end.directorySize = Read32(bytes, at + 12);
    end.directoryOffset = Read32(bytes, at + 16);
    return end;
  }
  return std::nullopt;
}

// A field with all bits set means that the real value is in a zip64 record. The zip64 locator, if
// there is one, lies directly before the end record.
bool IsZip64(std::string_view bytes, const EndRecord& end) {
  if (end.entries == 0xFFFF || end.entriesOnDisk == 0xFFFF || end.directorySize == 0xFFFFFFFF ||
      end.directoryOffset == 0xFFFFFFFF) {
    return true;
  }
  return end.position >= kZip64LocatorSize && Read32(bytes, end.position - kZip64LocatorSize) == kZip64LocatorSignature;
}

struct DirectoryEntry {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t localOffset = 0;
  std::string name;
};

// Appends the records in directory order. After a problem `entries` may hold the ones read so far,
// so the caller must drop it.
ZipProblem ReadDirectory(std::string_view bytes, const EndRecord& end, const ZipLimits& limits,
                         std::vector<DirectoryEntry>& entries) {
  std::size_t at = end.directoryOffset;
  std::uint64_t totalSize = 0;
  for (std::size_t i = 0; i < end.entries; ++i) {
    if (!Fits(bytes, at, kCentralSize) || at + kCentralSize > end.position) return ZipProblem::BadDirectory;
    if (Read32(bytes, at) != kCentralSignature) return ZipProblem::BadDirectory;
    DirectoryEntry entry;
    entry.flags = Read16(bytes, at + 8);
    entry.method = Read16(bytes, at + 10);
    entry.crc = Read32(bytes, at + 16);
    entry.compressedSize = Read32(bytes, at + 20);
    entry.size = Read32(bytes, at + 24);
    const std::size_t nameLength = Read16(bytes, at + 28);
    const std::size_t extraLength = Read16(bytes, at + 30);
    const std::size_t commentLength = Read16(bytes, at + 32);
    const std::uint16_t startDisk = Read16(bytes, at + 34);
    entry.localOffset = Read32(bytes, at + 42);
    const std::size_t recordSize = kCentralSize + nameLength + extraLength + commentLength;
    // The variable part is checked before the name is copied; the fixed part was checked above
    // before its fields were read.
    if (at + recordSize > end.position) return ZipProblem::BadDirectory;
    if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.localOffset == 0xFFFFFFFF ||
        startDisk != 0) {
      return ZipProblem::Unsupported;
    }
    if (entry.flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeader)) return ZipProblem::Unsupported;
    if (entry.method != kMethodStored && entry.method != kMethodDeflated) return ZipProblem::Unsupported;
    // ReadEntry copies stored data by its compressed size and does not look at the unpacked size
    // again, so the two must agree here.
    if (entry.method == kMethodStored && entry.compressedSize != entry.size) return ZipProblem::BadDirectory;
    // Summed in 64 bits and tested after each entry. Inflate gets a buffer of just the declared
    // size, so unpacking cannot exceed what was counted here.
    totalSize += entry.size;
    if (totalSize > limits.maxTotalSize) return ZipProblem::TooLarge;
    entry.name.assign(bytes.substr(at + kCentralSize, nameLength));
    entries.push_back(std::move(entry));
    at += recordSize;
  }
  // The records must fill the declared size exactly: neither bytes left over nor a record beyond
  // it.
  if (at != static_cast<std::size_t>(end.directoryOffset) + end.directorySize) return ZipProblem::BadDirectory;
  return ZipProblem::None;
}

// `out` must already have the declared unpacked size; it is filled in place and never grows.
bool Inflate(std::string_view compressed, std::string& out) {
  z_stream stream = {};
  // Negative window bits select raw deflate data, which is how zip stores it, without a zlib
  // header or checksum.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  unsigned char spare = 0;  // a valid output pointer even for an empty entry
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.empty() ? &spare : reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Input and output are complete, so one call must finish the stream; data that would unpack to
  // more than the buffer holds does not reach Z_STREAM_END.
  const int result = inflate(&stream, Z_FINISH);
  // The stream must end exactly where both the declared compressed and unpacked sizes end.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == out.size();
  inflateEnd(&stream);
  return whole;
}

std::uint32_t Crc(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// After data written with a trailing descriptor: an optional signature, then CRC and both sizes, which
// must agree with the central directory.
bool DescriptorMatches(std::string_view bytes, std::size_t at, std::size_t limit, const DirectoryEntry& entry) {
  // The descriptor takes 16 bytes with its signature and 12 without. `limit` is the start of the
  // central directory, which it must not run into.
  if (Fits(bytes, at, 4) && at + 4 <= limit && Read32(bytes, at) == kDescriptorSignature) at += 4;
  if (!Fits(bytes, at, 12) || at + 12 > limit) return false;
  return Read32(bytes, at) == entry.crc && Read32(bytes, at + 4) == entry.compressedSize &&
         Read32(bytes, at + 8) == entry.size;
}

ZipProblem ReadEntry(std::string_view bytes, std::size_t directoryOffset, const DirectoryEntry& entry,
                     ZipEntry& out) {
  const std::size_t at = entry.localOffset;
  if (!Fits(bytes, at, kLocalSize) || at + kLocalSize > directoryOffset) return ZipProblem::BadLocalHeader;
  if (Read32(bytes, at) != kLocalSignature) return ZipProblem::BadLocalHeader;
  const std::uint16_t flags = Read16(bytes, at + 6);
  const std::uint16_t method = Read16(bytes, at + 8);
  const std::size_t nameLength = Read16(bytes, at + 26);
  const std::size_t extraLength = Read16(bytes, at + 28);
  if (flags != entry.flags || method != entry.method) return ZipProblem::BadLocalHeader;
  // The name and extra lengths come from the local header, as its extra field may differ from the
  // directory's. A header at 0 with a 5-byte name and no extra field puts the data at 35.
  const std::uint64_t dataStart = static_cast<std::uint64_t>(at) + kLocalSize + nameLength + extraLength;
  if (dataStart > directoryOffset) return ZipProblem::BadLocalHeader;
  if (bytes.substr(at + kLocalSize, nameLength) != entry.name) return ZipProblem::BadLocalHeader;
  const bool descriptor = (flags & kFlagDataDescriptor) != 0;
  // With the descriptor flag the CRC and sizes follow the data, so these header fields are not
  // compared and DescriptorMatches checks the later copy.
  if (!descriptor && (Read32(bytes, at + 14) != entry.crc || Read32(bytes, at + 18) != entry.compressedSize ||
                      Read32(bytes, at + 22) != entry.size)) {
    return ZipProblem::BadLocalHeader;
  }
  if (dataStart + entry.compressedSize > directoryOffset) return ZipProblem::BadData;
  const std::string_view compressed = bytes.substr(static_cast<std::size_t>(dataStart), entry.compressedSize);
  if (descriptor &&
      !DescriptorMatches(bytes, static_cast<std::size_t>(dataStart) + entry.compressedSize, directoryOffset, entry)) {
    return ZipProblem::BadDataDescriptor;
  }
  out.name = entry.name;
  if (entry.method == kMethodStored) {
    out.data.assign(compressed);
  } else {
    out.data.assign(entry.size, '\0');
    if (!Inflate(compressed, out.data)) return ZipProblem::BadData;
  }
  // Checked on the unpacked bytes, so it covers stored and deflated entries alike.
  if (Crc(out.data) != entry.crc) return ZipProblem::BadChecksum;
  return ZipProblem::None;
}

ZipArchive Damaged(ZipProblem problem) {
  ZipArchive archive;
  archive.problem = problem;
  return archive;
}

}  // namespace

ZipArchive ReadZipArchive(std::string_view bytes, const ZipLimits& limits) {
  const std::optional<EndRecord> end = FindEndRecord(bytes);
  if (!end) return Damaged(ZipProblem::NoEndRecord);
  // Zip64 is ruled out before the offset and size are used, since they may be mere markers there.
  if (end->disk != 0 || end->directoryDisk != 0 || end->entriesOnDisk != end->entries || IsZip64(bytes, *end)) {
    return Damaged(ZipProblem::Unsupported);
  }
  if (end->entries > limits.maxEntries) return Damaged(ZipProblem::TooLarge);
  // The directory must end where the end record begins: offset 200 and size 100 need it at 300.
  // Bytes put in front of an archive without adjusting its offsets fail here.
  if (static_cast<std::uint64_t>(end->directoryOffset) + end->directorySize != end->position) {
    return Damaged(ZipProblem::BadDirectory);
  }
  std::vector<DirectoryEntry> directory;
  directory.reserve(end->entries);
  if (const ZipProblem problem = ReadDirectory(bytes, *end, limits, directory); problem != ZipProblem::None) {
    return Damaged(problem);
  }
  ZipArchive archive;
  archive.entries.resize(directory.size());
  for (std::size_t i = 0; i < directory.size(); ++i) {
    const ZipProblem problem = ReadEntry(bytes, end->directoryOffset, directory[i], archive.entries[i]);
    // Entries already unpacked are dropped with the local archive.
    if (problem != ZipProblem::None) return Damaged(problem);
  }
  return archive;
}

}  // namespace corvix
