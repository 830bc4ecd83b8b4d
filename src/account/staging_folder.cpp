/*
 * Replaces a folder's files as a set by renaming, so that a failure can be undone. Fill writes the
 * new files into a fresh folder; ReplaceFolderFiles moves the old files to a second one, moves the
 * new ones in and runs Undo if any name landed in notReplaced. putAside_ and movedIn_ record each
 * move that succeeded, and Undo works from those lists. Fill has to succeed first, since the
 * second folder's name is built from path_.
 */
#include "staging_folder.h"

#include <windows.h>

#include "package_staging.h"
#include "unique_handle.h"

namespace corvix {

namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kWriteChunk = 1u << 20;

bool WriteWholeFile(const std::string& path, const std::string& data) {
  // CREATE_NEW refuses an existing name, so a package that holds the same name twice fails in
  // Fill.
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
  // Flushing and checking the close bring out late write errors while the old files are still
  // untouched.
  return FlushFileBuffers(file.get()) && file.close();
}

std::vector<std::string> FolderFileNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found = {};
  const win::FindHandle find(FindFirstFileA((folder + "\\*.*").c_str(), &found));
  if (find.valid()) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileA(find.get(), &found));
  }
  return names;
}

// Renames within one volume: the file's bytes never move, so a full disk cannot stop it half-way.
bool MoveWithin(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a move fails when the target exists; a read-only file left
  // in place thus blocks a staged file of the same name and leads to Undo.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace

// After a successful replacement this is where the old files are finally deleted. Names already
// moved out are simply not found.
StagingFolder::~StagingFolder() {
  RemoveAsideFolder();
  if (path_.empty()) return;
  for (const std::string& name : names_) DeleteFileA((path_ + "\\" + name).c_str());
  RemoveDirectoryA(path_.c_str());
}

bool StagingFolder::Fill(const std::vector<PackageFile>& files) {
  // A configuration folder that does not exist yet is made, as unpacking into it would have.
  CreateDirectoryA(configFolder_.c_str(), nullptr);
  const std::string unique = std::to_string(GetCurrentProcessId());
  // For process 1234 the suffixes run 1234, 1234-1, up to 1234-99; only a name already taken leads
  // to another try.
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
    // Recorded before the write, so the destructor also deletes a file that was only partly
    // written.
    names_.push_back(file.name);
    if (!WriteWholeFile(path_ + "\\" + file.name, file.data)) return false;
  }
  return true;
}

FolderReplacement StagingFolder::ReplaceFolderFiles() {
  FolderReplacement result;
  if (PutOldFilesAside(result)) MoveStagedFilesIn(result);
  if (result.notReplaced.empty()) {
    for (const std::vector<std::string>* names : {&putAside_, &movedIn_}) {
      // A name without a backslash gives npos, and npos + 1 wraps to 0, which keeps the whole
      // name. A file both replaced and supplied is listed twice.
      for (const std::string& name : *names) result.replacedNames.push_back(name.substr(name.find_last_of('\\') + 1));
    }
    return result;
  }
  Undo(result);
  return result;
}

bool StagingFolder::PutOldFilesAside(FolderReplacement& result) {
  asidePath_ = path_ + "-old";
  if (!CreateDirectoryA(asidePath_.c_str(), nullptr)) {
    asidePath_.clear();
    // Nothing has moved yet, so every staged name is reported and Undo finds both lists empty.
    result.notReplaced = names_;
    return false;
  }
  for (const std::string& name : FolderFileNames(configFolder_)) {
    const std::string path = configFolder_ + "\\" + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A read-only file stays as the user protected it (not every file system refuses to replace it).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      result.notDeleted.push_back(path);
    } else if (MoveWithin(path, asidePath_ + "\\" + name)) {
      putAside_.push_back(name);
    } else {
      result.notReplaced.push_back(name);
    }
  }
  return result.notReplaced.empty();
}

void StagingFolder::MoveStagedFilesIn(FolderReplacement& result) {
  // Every file is tried, so that the user learns of all that stand in the way, not just the first.
  for (const std::string& name : names_) {
    if (MoveWithin(path_ + "\\" + name, configFolder_ + "\\" + name)) {
      movedIn_.push_back(name);
    } else {
      result.notReplaced.push_back(name);
    }
  }
}

void StagingFolder::Undo(FolderReplacement& result) {
  for (const std::string& name : movedIn_) {
    const std::string path = configFolder_ + "\\" + name;
    // A new file that cannot go back is deleted, because its name must be free before the old file
    // returns.
    if (!MoveWithin(path, path_ + "\\" + name)) DeleteFileA(path.c_str());
  }
  movedIn_.clear();
  for (const std::string& name : putAside_) {
    if (!MoveWithin(asidePath_ + "\\" + name, configFolder_ + "\\" + name)) result.notRestored.push_back(name);
  }
  // Only the files still stranded remain listed; keepAside_ then stops the destructor from
  // deleting them.
  putAside_ = result.notRestored;
  if (putAside_.empty()) return;
  keepAside_ = true;
  result.keptIn = asidePath_;
}

void StagingFolder::RemoveAsideFolder() {
  if (asidePath_.empty() || keepAside_) return;
  for (const std::string& name : putAside_) DeleteFileA((asidePath_ + "\\" + name).c_str());
  RemoveDirectoryA(asidePath_.c_str());
}

}  // namespace corvix
