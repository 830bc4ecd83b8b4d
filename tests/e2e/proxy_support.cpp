/*
 * Sets up and inspects what the proxy scenarios share with the program under test: registry values
 * under HKEY_CURRENT_USER, the access rights of a file, and dialogs in another process. The
 * registry helpers report a failed write as a non-fatal gtest expectation, so the scenario runs
 * on. What they write outlives the process, so a scenario has to clean up before and after itself.
 * Dialog holds only a window handle, and each query asks the live window again.
 */
#include "proxy_support.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <vector>

#include "program.h"

namespace e2e {

namespace {

constexpr const char* kProxyKey = "Software\\CorVIX-GUI";
constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Opens the key if it exists and creates it otherwise; the caller closes the handle.
HKEY CreateKey(const char* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS)
      << path;
  return key;
}

void SetText(HKEY key, const char* name, const std::string& text) {
  // The size includes the terminating NUL: "3128" is stored as 5 bytes. Without the + 1,
  // ReadProxyValues would return "3128<size 4>".
  EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS)
      << name;
}

void SetNumber(HKEY key, const char* name, DWORD number) {
  EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS)
      << name;
}

}  // namespace

void DeleteProxyKey() {
  const LONG status = RegDeleteTreeA(HKEY_CURRENT_USER, kProxyKey);
  // A missing key counts as success, since cleaning also runs before anything was written.
  EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
}

void WriteProxyValues(const std::map<std::string, std::string>& values) {
  HKEY key = CreateKey(kProxyKey);
  for (const auto& [name, text] : values) SetText(key, name.c_str(), text);
  RegCloseKey(key);
}

std::map<std::string, std::string> ReadProxyValues() {
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  // A missing key reads the same as a key without values: an empty map.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProxyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // RegEnumValueA overwrites both lengths with the actual ones, so they are set afresh for each
    // value.
    DWORD nameLength = sizeof name;
    std::vector<char> data(1024);
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS) {
      break;
    }
    // Keeps the raw bytes until the NUL is checked. Five bytes of "3128" have it at 4, and 4 + 1
    // == 5 passes; a sixth byte, a second NUL, gives "3128<size 6>".
    std::string text(data.data(), size);
    const std::size_t end = text.find('\0');
    const bool oneNul = end != std::string::npos && end + 1 == size;
    if (end != std::string::npos) text.resize(end);
    if (type != REG_SZ) text += "<type " + std::to_string(type) + ">";
    if (!oneNul) text += "<size " + std::to_string(size) + ">";
    values[name] = text;
  }
  RegCloseKey(key);
  return values;
}

void SetSystemProxy(const std::string& server) {
  HKEY key = CreateKey(kInternetSettings);
  SetNumber(key, "ProxyEnable", 1);
  SetText(key, "ProxyServer", server);
  RegCloseKey(key);
}

void ClearSystemProxy() {
  HKEY key = CreateKey(kInternetSettings);
  SetNumber(key, "ProxyEnable", 0);
  RegDeleteValueA(key, "ProxyServer");
  RegCloseKey(key);
}

// The path ends in a backslash, so callers append a file name directly.
std::string TempFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

std::string LastArgument(const std::string& commandLine) {
  std::string line = commandLine;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Without a blank, find_last_of gives npos, and npos + 1 wraps to 0: the whole line is returned.
  // An argument must not contain blanks itself.
  return line.substr(line.find_last_of(' ') + 1);
}

std::string OwnerOnlyProblems(const std::string& path) {
  // Owner and DACL point into the descriptor, so it is freed only after the last use of either.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "cannot read the security of " + path;
  }
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  // Holds the TOKEN_USER and the SID it points to, so `me` is valid only while this buffer lives.
  std::vector<BYTE> user(256);
  DWORD size = static_cast<DWORD>(user.size());
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);

  std::string problems;
  if (!owner || !EqualSid(owner, me)) problems += "owner is not the user; ";
  bool userFullControl = false;
  // A null DACL admits everyone, while an empty one admits nobody and is reported below as the
  // user lacking full control.
  if (!dacl) {
    problems += "no DACL (everyone has access); ";
  } else {
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      GetAce(dacl, i, &entry);
      const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      // The SID is stored inline in the entry, starting at SidStart.
      const PSID sid = const_cast<DWORD*>(&ace->SidStart);
      if (EqualSid(sid, me)) {
        userFullControl = (ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
      } else if (!EqualSid(sid, system)) {
        char* text = nullptr;
        ConvertSidToStringSidA(sid, &text);
        problems += std::string("an entry for ") + (text ? text : "?") + "; ";
        LocalFree(text);
      }
    }
  }
  if (!userFullControl) problems += "the user lacks full control; ";
  FreeSid(system);
  LocalFree(descriptor);
  return problems;
}

Dialog Dialog::WaitFor(DWORD processId, const char* caption, Milliseconds deadline) {
  // Stays null when the deadline passes, so callers test Exists() on the result.
  HWND found = nullptr;
  WaitUntil(
      [&] {
        const auto dialogs = VisibleDialogsOf(processId, caption);
        found = dialogs.empty() ? nullptr : dialogs.front();
        return found != nullptr;
      },
      deadline);
  return Dialog(found);
}

int Dialog::Count(DWORD processId, const char* caption) {
  return static_cast<int>(VisibleDialogsOf(processId, caption).size());
}

bool Dialog::Checked(int id) const { return SendDlgItemMessageA(window_, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A control that does not exist reads as disabled.
bool Dialog::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(window_, id)) != FALSE; }

std::string Dialog::Text(int id) const {
  char text[256] = {};
  // WM_GETTEXT reaches controls of another process, which GetWindowText cannot read. Text beyond
  // 255 characters is cut.
  SendDlgItemMessageA(window_, id, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void Dialog::SetText(int id, const std::string& text) const {
  // Sent, not posted, so the text is in place before a following Click.
  EXPECT_TRUE(SendDlgItemMessageA(window_, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()))) << id;
}

// Returns before the click is handled, so callers wait for its effect.
void Dialog::Click(int id) const { EXPECT_TRUE(PostMessageA(GetDlgItem(window_, id), BM_CLICK, 0, 0)) << id; }

void Dialog::Close() const { PostMessageA(window_, WM_CLOSE, 0, 0); }

bool Dialog::WaitUntilClosed(Milliseconds deadline) const {
  return WaitUntil([&] { return !IsWindow(window_); }, deadline);
}

}  // namespace e2e
