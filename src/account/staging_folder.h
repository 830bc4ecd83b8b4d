#pragma once
// A package's files unpacked beside the configuration folder, before any file of the folder is touched.
// The folder removes itself, with whatever is still in it, when it goes.
#include <string>
#include <vector>

#include "package_files.h"

namespace corvix {

struct FolderReplacement {
  // Read-only files of the configuration folder: they stay as the user protected them (full paths).
  std::vector<std::string> notDeleted;
  // Files that could not be put aside or moved in; when any is named, the folder is as it was before.
  std::vector<std::string> notReplaced;
  // Files put aside that could not come back after a failure; they are kept in `keptIn`.
  std::vector<std::string> notRestored;
  std::string keptIn;
  // After a replacement: the names of the files that went and of those that came (no folder).
  std::vector<std::string> replacedNames;
};

class StagingFolder {
 public:
  explicit StagingFolder(const std::string& configFolder) : configFolder_(configFolder) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  // Creates a folder of its own and writes every file into it; false when any of that fails.
  bool Fill(const std::vector<PackageFile>& files);

  // Replaces the configuration folder's files (sub-folders stay) by the staged ones as one step: each old
  // file is put aside before the new ones move in, and a failure brings every file put aside back.
  FolderReplacement ReplaceFolderFiles();

  // The folder the staged files are written to; empty until Fill created it.
  const std::string& Path() const { return path_; }

 private:
  bool PutOldFilesAside(FolderReplacement& result);
  void MoveStagedFilesIn(FolderReplacement& result);
  void Undo(FolderReplacement& result);
  void RemoveAsideFolder();

  std::string configFolder_;
  std::string path_;  // empty until created
  std::vector<std::string> names_;
  std::string asidePath_;              // empty until created
  std::vector<std::string> putAside_;  // old files now in asidePath_
  std::vector<std::string> movedIn_;   // staged files now in the configuration folder
  bool keepAside_ = false;             // a file could not come back: its only copy is there
};

}  // namespace corvix
