// Bringing a configuration package into the configuration folder. The whole package is read and checked
// and its files are written beside the folder first; only then are the folder's own files put aside and
// the new ones moved in, and any failure puts the old ones back, so a damaged package, a full disk or a
// file held open elsewhere leaves the old configuration as it was.
#include "package_import.h"

#include <windows.h>

#include <string>
#include <vector>

#include "credential_store.h"
#include "messages.h"
#include "package_argument.h"
#include "package_files.h"
#include "staging_folder.h"
#include "unique_handle.h"
#include "zip_archive.h"

namespace corvix {

namespace {

constexpr UINT kReplaceQuestion = 1540;
constexpr UINT kReplaceQuestionTitle = 1541;
constexpr UINT kCouldNotDelete = 1542;
constexpr UINT kWarningTitle = 1543;
constexpr UINT kPackageDamaged = 1544;
constexpr UINT kFileNotReplaced = 1545;
constexpr UINT kCannotUnpack = 1546;
constexpr UINT kFilesKeptAside = 1547;

// Larger than any package whose unpacked files stay within the reader's limits.
constexpr LONGLONG kMaxPackageBytes = 128LL * 1024 * 1024;
constexpr DWORD kReadChunk = 1u << 20;
constexpr std::size_t kLongMessageCapacity = 16 * 1024;
// Two imports at once would interleave their moves; one replaces the files at a time.
constexpr const char* kImportMutexName = "Local\\Corvix-GUI-Package-Import";

bool AskToReplaceConfiguration() {
  const std::string text = LoadMessageText(kReplaceQuestion);
  const std::string title = LoadMessageText(kReplaceQuestionTitle);
  return MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OKCANCEL) == IDOK;
}

bool ReadPackageBytes(const std::string& path, std::string& bytes) {
  const win::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxPackageBytes) return false;
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(kReadChunk, bytes.size() - done));
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) return false;
    done += read;
  }
  return true;
}

void WarnNotDeleted(const std::vector<std::string>& paths) {
  const std::string title = LoadMessageText(kWarningTitle);
  for (const std::string& path : paths) {
    const std::string text = LoadMessageText(kCouldNotDelete) + path;
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
  }
}

// "a.ovpn", "b.crt"
std::string QuotedList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    list.append(1, '"').append(name).push_back('"');
  }
  return list;
}

// Every name is shown, however many there are.
void ShowLongMessage(UINT id, const MessageArgs& args) {
  const std::string text = FormatCatalogueText(id, args, kLongMessageCapacity);
  MessageBoxA(nullptr, text.c_str(), kProgramTitle, MB_SETFOREGROUND);
}

class ImportLock {
 public:
  ImportLock() : mutex_(CreateMutexA(nullptr, FALSE, kImportMutexName)) {
    // An abandoned mutex (an import that was ended) is ours all the same.
    owned_ = mutex_ && WaitForSingleObject(mutex_.get(), INFINITE) != WAIT_FAILED;
  }
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;
  ~ImportLock() {
    if (owned_) ReleaseMutex(mutex_.get());
  }

 private:
  win::UniqueHandle mutex_;
  bool owned_ = false;
};

}  // namespace

bool StartedWithPackage() { return __argc > 1 && IsPackageArgument(__argv[1]); }

std::string StartingPackagePath() { return __argc > 1 ? std::string(__argv[1]) : std::string(); }

void ImportPackage(const std::string& packagePath, const std::string& folder) {
  if (!AskToReplaceConfiguration()) return;  // nothing has been changed
  PackagePlan plan;
  {
    std::string bytes;
    if (ReadPackageBytes(packagePath, bytes)) plan = PlanPackageFiles(ReadZipArchive(bytes));
  }
  if (!plan.good) {
    ShowMessageById(kPackageDamaged, {packagePath});
    return;
  }
  StagingFolder staging(folder);
  if (!staging.Fill(plan.files)) {
    ShowMessageById(kCannotUnpack, {folder});
    return;
  }
  plan.files.clear();
  const ImportLock lock;
  const FolderReplacement replaced = staging.ReplaceFolderFiles();
  WarnNotDeleted(replaced.notDeleted);
  // A password saved for a configuration of the old set must not answer for the new one.
  for (const std::string& name : replaced.replacedNames) DeleteSavedSecrets(name);
  if (replaced.notReplaced.empty()) return;
  ShowLongMessage(kFileNotReplaced, {QuotedList(replaced.notReplaced)});
  if (!replaced.notRestored.empty()) {
    ShowLongMessage(kFilesKeptAside, {replaced.keptIn, QuotedList(replaced.notRestored)});
  }
}

}  // namespace corvix
