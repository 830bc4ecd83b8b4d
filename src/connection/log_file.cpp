/*
 * Writes lines to disk through one owned handle; after a failed open, writing quietly does
 * nothing.
 */
#include "log_file.h"

namespace corvix {

bool LogFile::Open(const std::string& path, bool append) {
  // FILE_APPEND_DATA without general write access puts each write at the file's current end, even
  // when another handle extended it.
  const DWORD access = append ? FILE_APPEND_DATA : GENERIC_WRITE;
  const DWORD disposition = append ? OPEN_ALWAYS : CREATE_ALWAYS;
  file_.reset(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  return file_.valid();
}

void LogFile::WriteLine(std::string_view line) {
  if (!file_.valid()) return;
  record_.assign(line).append("\r\n");
  DWORD written = 0;
  // Unbuffered: the file is complete after every line.
  WriteFile(file_.get(), record_.data(), static_cast<DWORD>(record_.size()), &written, nullptr);
}

}  // namespace corvix
