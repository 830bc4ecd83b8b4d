#include "proxy_auth_file.h"

#include <aclapi.h>
#include <windows.h>

#include <array>
#include <mutex>

#include "connection_table.h"
#include "owner_only_security.h"
#include "proxy_settings.h"
#include "proxy_settings_store.h"
#include "unique_handle.h"

namespace corvix {

using win::UniqueHandle;

namespace {

// Room for both lines at their longest.
using Content = std::array<char, 2 * (kProxyCredentialCapacity + 2)>;

std::size_t PutLine(Content& content, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && i < kProxyCredentialCapacity; ++i) content[at++] = text[i];
  content[at++] = '\r';
  content[at++] = '\n';
  return at;
}

// A file that could not be removed (or came back at once) keeps its old descriptor when it is truncated:
// make it ours alone, or use none.
bool MakePrivate(HANDLE file, OwnerOnlySecurity& security) {
  return SetSecurityInfo(file, SE_FILE_OBJECT,
                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                         security.User(), nullptr, security.Dacl(), nullptr) == ERROR_SUCCESS;
}

bool WriteContent(HANDLE file, std::string_view user, std::string_view password) {
  Content content = {};
  std::size_t length = PutLine(content, 0, user);
  length = PutLine(content, length, password);
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(length), &written, nullptr) && written == length;
  SecureZeroMemory(content.data(), content.size());
  return ok;
}

}  // namespace

bool WriteProxyAuthFile(const std::string& path, std::string_view user, std::string_view password) {
  OwnerOnlySecurity security;
  if (!security.Build()) return false;
  // A new file gets the private descriptor as it is made; an old one would keep its own when truncated.
  DeleteFileA(path.c_str());
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE | WRITE_DAC | WRITE_OWNER, 0, security.Attributes(),
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if ((existed && !MakePrivate(file.get(), security)) || !WriteContent(file.get(), user, password)) {
    file.reset();
    DeleteFileA(path.c_str());
    return false;
  }
  return file.close();
}

namespace {

// The file each connection's current run wrote, if any.
struct WrittenFile {
  RunId run = 0;
  std::string path;
};
std::mutex g_writtenLock;
std::array<WrittenFile, kMaxConnections> g_written;

bool IsConnectionIndex(int index) { return index >= 0 && index < static_cast<int>(kMaxConnections); }

}  // namespace

std::string ProxyAuthFileForRun(int index, RunId run) {
  const std::string tag =
      std::to_string(GetCurrentProcessId()) + "_" + std::to_string(index) + "_" + std::to_string(run);
  return RunProxyAuthFilePath(ProxySettingsSnapshot().proxy_auth_file, tag);
}

void RememberProxyAuthFile(int index, RunId run, const std::string& path) {
  if (!IsConnectionIndex(index)) return;
  const std::lock_guard<std::mutex> lock(g_writtenLock);
  g_written[static_cast<std::size_t>(index)] = {run, path};
}

void DeleteProxyAuthFile(int index, RunId run) {
  if (!IsConnectionIndex(index)) return;
  std::string path;
  {
    const std::lock_guard<std::mutex> lock(g_writtenLock);
    WrittenFile& written = g_written[static_cast<std::size_t>(index)];
    if (written.run != run || written.path.empty()) return;
    path.swap(written.path);
  }
  DeleteFileA(path.c_str());  // a missing file is no error
}

}  // namespace corvix
