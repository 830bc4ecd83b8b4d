#include "line_breaks_file.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "line_breaks.h"
#include "unique_handle.h"

namespace corvix {

namespace {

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

bool WriteWholeFile(const std::string& path, const std::string& text) {
  win::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return false;
  return written == text.size() && FlushFileBuffers(file.get()) && file.close();
}

// Writes `text` beside `path` and moves it over `path`; the temporary file never outlives a failure.
bool ReplaceFileContents(const std::string& path, const std::string& text, DWORD attributes) {
  char temporary[MAX_PATH] = {};
  if (!GetTempFileNameA(FolderOf(path).c_str(), "cvx", 0, temporary)) return false;
  const bool replaced = WriteWholeFile(temporary, text) && SetFileAttributesA(temporary, attributes) &&
                        MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) DeleteFileA(temporary);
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
