#include "staging_folder.h"

#include <windows.h>

#include "package_staging.h"
#include "unique_handle.h"

namespace corvix {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kWriteChunk = 1u << 20;

bool WriteWholeFile(const std::string& path, const std::string& data) {
  win::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min(kWriteChunk, data.size() - done));
    DWORD written = 0;
    if (!WriteFile(file.get(), data.data() + done, chunk, &written, nullptr) || written != chunk) return false;
    done += chunk;
  }
  return FlushFileBuffers(file.get()) && file.close();
}

}  // namespace

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  for (const std::string& name : names_) DeleteFileA((path_ + "\\" + name).c_str());
  RemoveDirectoryA(path_.c_str());
}

bool StagingFolder::Fill(const std::vector<PackageFile>& files) {
  // A configuration folder that does not exist yet is made, as unpacking into it would have.
  CreateDirectoryA(configFolder_.c_str(), nullptr);
  const std::string unique = std::to_string(GetCurrentProcessId());
  for (int attempt = 0; attempt < kNameAttempts && path_.empty(); ++attempt) {
    std::string suffix = unique;
    if (attempt > 0) suffix.append("-").append(std::to_string(attempt));
    const std::string candidate = StagingFolderFor(configFolder_, suffix);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  if (path_.empty()) return false;
  for (const PackageFile& file : files) {
    names_.push_back(file.name);
    if (!WriteWholeFile(path_ + "\\" + file.name, file.data)) return false;
  }
  return true;
}

std::vector<std::string> StagingFolder::MoveInto() {
  std::vector<std::string> failed;
  for (const std::string& name : names_) {
    const std::string target = configFolder_ + "\\" + name;
    // A read-only file stays as the user protected it (not every file system refuses the replace).
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      failed.push_back(name);
      continue;
    }
    if (!MoveFileExA((path_ + "\\" + name).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      failed.push_back(name);
    }
  }
  return failed;
}

}  // namespace corvix
