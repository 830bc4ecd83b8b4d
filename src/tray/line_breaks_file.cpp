#include "line_breaks_file.h"

#include <windows.h>
// After windows.h.
#include <aclapi.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "line_breaks.h"
#include "unique_handle.h"

namespace corvix {

namespace {

constexpr UINT kNameAttempts = 100;

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The access list of a file, to give to another file as it is made.
class FileSecurity {
 public:
  FileSecurity() = default;
  FileSecurity(const FileSecurity&) = delete;
  FileSecurity& operator=(const FileSecurity&) = delete;
  ~FileSecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }

  bool Read(const std::string& path) {
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor_) != ERROR_SUCCESS) {
      descriptor_ = nullptr;
      return false;
    }
    // Without a list (a file system that keeps none) the new file gets the folder's default, never a
    // null list that would let everyone in.
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = dacl ? descriptor_ : nullptr;
    return true;
  }
  SECURITY_ATTRIBUTES* Attributes() { return attributes_.lpSecurityDescriptor ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD written = 0;
  if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return false;
  return written == text.size() && FlushFileBuffers(file);
}

// A new file beside `path`, made with `security` from the start (not every file system lets a list be
// changed afterwards), holding `text`; its name goes to `temporary`.
bool WriteTemporaryBeside(const std::string& path, const std::string& text, FileSecurity& security,
                          std::string& temporary) {
  const std::string folder = FolderOf(path);
  const UINT start = GetTickCount() & 0xFFFF;
  for (UINT attempt = 0; attempt < kNameAttempts; ++attempt) {
    char name[MAX_PATH] = {};
    // A non-zero number only forms the name: CREATE_NEW below claims it.
    if (!GetTempFileNameA(folder.c_str(), "cvx", ((start + attempt) & 0xFFFF) | 1, name)) return false;
    win::UniqueHandle file(
        CreateFileA(name, GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    temporary = name;
    if (WriteAll(file.get(), text) && file.close()) return true;
    file.reset();
    DeleteFileA(name);
    return false;
  }
  return false;
}

// Writes `text` beside `path` and puts it in `path`'s place with ReplaceFileA, which keeps the original's
// security and attributes; the temporary file never outlives a failure.
bool ReplaceFileContents(const std::string& path, const std::string& text, DWORD attributes) {
  FileSecurity security;
  std::string temporary;
  if (!security.Read(path) || !WriteTemporaryBeside(path, text, security, temporary)) return false;
  const bool replaced = SetFileAttributesA(temporary.c_str(), attributes) &&
                        ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr);
  if (!replaced) DeleteFileA(temporary.c_str());
  return replaced;
}

}  // namespace

bool NormalizeLineBreaksInFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return false;
  }
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return false;
  const std::optional<std::string> rewritten = LineBreakRewrite(*text);
  if (!rewritten) return false;
  // The replacement keeps the original's hidden, system and archive marks.
  return ReplaceFileContents(path, *rewritten, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
}

}  // namespace corvix
