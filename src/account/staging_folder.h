#pragma once
// A package's files unpacked beside the configuration folder, before any file of the folder is touched.
// The folder removes itself, with whatever is still in it, when it goes.
#include <string>
#include <vector>

#include "package_files.h"

namespace corvix {

class StagingFolder {
 public:
  explicit StagingFolder(const std::string& configFolder) : configFolder_(configFolder) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  // Creates a folder of its own and writes every file into it; false when any of that fails.
  bool Fill(const std::vector<PackageFile>& files);

  // Moves the staged files into the configuration folder, replacing files of the same name; returns the
  // names that could not be moved.
  std::vector<std::string> MoveInto();

 private:
  std::string configFolder_;
  std::string path_;  // empty until created
  std::vector<std::string> names_;
};

}  // namespace corvix
