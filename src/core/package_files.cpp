/*
 * Flattens an archive into a list of files for one folder, refusing the whole archive at the first
 * unfit name. PlanPackageFiles skips folder entries, reduces each stored name with
 * LastNameComponent, tests it with IsPlainFileName and merges duplicates. The plan is marked good
 * only after the last entry has passed.
 */
#include "package_files.h"

#include <array>

#include "text.h"

namespace corvix {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsForbiddenCharacter(char c) {
  constexpr std::string_view kForbidden = "<>:\"/\\|?*";
  // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
  // characters.
  return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
}

// Windows opens the device whatever extension follows the name, and ignores blanks before the dot.
bool IsDeviceName(std::string_view name) {
  // Cut at the first dot, so "nul.tar.gz" is judged as "nul".
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kDevices) {
    if (TextEqualsIgnoreCase(base, device)) return true;
  }
  // One digit from 1 to 9 must follow: "com1.txt" is refused, while "COM0" and "COM10" pass.
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
    const std::string_view stem = base.substr(0, 3);
    return TextEqualsIgnoreCase(stem, "COM") || TextEqualsIgnoreCase(stem, "LPT");
  }
  return false;
}

}  // namespace

std::string_view LastNameComponent(std::string_view storedName) {
  std::size_t start = storedName.size();
  while (start > 0 && !IsSeparator(storedName[start - 1])) --start;
  return storedName.substr(start);
}

bool IsFolderEntry(std::string_view storedName) { return !storedName.empty() && IsSeparator(storedName.back()); }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (IsForbiddenCharacter(c)) return false;
  }
  // The file system drops trailing blanks and dots, so "a.conf." would not be the file asked for.
  if (name.back() == ' ' || name.back() == '.') return false;
  return !IsDeviceName(name);
}

PackagePlan PlanPackageFiles(ZipArchive&& archive) {
  PackagePlan plan;
  if (!archive.Good()) return plan;
  for (ZipEntry& entry : archive.entries) {
    if (IsFolderEntry(entry.name)) continue;
    const std::string_view name = LastNameComponent(entry.name);
    if (!IsPlainFileName(name)) {
      plan.badName = entry.name;
      // Files gathered so far are dropped, so a refused plan is empty and good stays false.
      plan.files.clear();
      return plan;
    }
    PackageFile file{std::string(name), std::move(entry.data)};
    bool replaced = false;
    for (PackageFile& earlier : plan.files) {
      if (TextEqualsIgnoreCase(earlier.name, file.name)) {
        // The later entry takes the earlier one's position but keeps its own spelling: "A.conf"
        // then "a.conf" leaves "a.conf".
        earlier = std::move(file);
        replaced = true;
        break;
      }
    }
    if (!replaced) plan.files.push_back(std::move(file));
  }
  plan.good = true;
  return plan;
}

}  // namespace corvix
