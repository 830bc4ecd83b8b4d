#pragma once
// Reads a whole zip archive held in memory: the end record, the central directory and every entry,
// each entry inflated and checked against its CRC and sizes. Only what a configuration package needs is
// supported (one disk, no zip64, stored and deflated entries, no encryption); anything else, and any
// inconsistency, makes the archive damaged, so that a caller never acts on half of an archive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvix {

struct ZipLimits {
  std::uint64_t maxTotalSize = 64u * 1024u * 1024u;  // unpacked bytes of all entries together
  std::size_t maxEntries = 1000;
};

struct ZipEntry {
  std::string name;  // as stored in the archive, folders included
  std::string data;  // the unpacked bytes
};

enum class ZipProblem {
  None,
  NoEndRecord,        // not a zip archive, or cut short
  Unsupported,        // several disks, zip64, encryption or an unknown method
  TooLarge,           // more entries or unpacked bytes than the limits allow
  BadDirectory,       // the central directory does not fit or does not parse
  BadLocalHeader,     // an entry's local header is missing or disagrees with the directory
  BadData,            // compressed data that does not inflate to the declared size
  BadChecksum,        // unpacked bytes whose CRC differs from the stored one
  BadDataDescriptor,  // a trailing data descriptor that is missing or disagrees
};

struct ZipArchive {
  ZipProblem problem = ZipProblem::None;
  std::vector<ZipEntry> entries;  // in central directory order; empty unless problem is None

  bool Good() const { return problem == ZipProblem::None; }
};

ZipArchive ReadZipArchive(std::string_view bytes, const ZipLimits& limits = {});

}  // namespace corvix
