// Any bytes given to the package reader: it must end in a verdict, never read outside the input or
// allocate beyond its limits.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "package_files.h"
#include "zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corvix::ZipArchive archive = corvix::ReadZipArchive(bytes);
  if (!archive.Good() && !archive.entries.empty()) __builtin_trap();  // a damaged archive yields nothing
  const corvix::PackagePlan plan = corvix::PlanPackageFiles(std::move(archive));
  // Whatever the archive holds, only plain file names come out.
  for (const corvix::PackageFile& file : plan.files) {
    if (!corvix::IsPlainFileName(file.name)) __builtin_trap();
  }
  return 0;
}
