// The proxy pieces that need Win32: the credentials file and its security, and the lock over the fields.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "globals.h"
#include "owner_only_security.h"
#include "proxy_arguments.h"
#include "proxy_auth_dialog.h"
#include "proxy_auth_file.h"
#include "proxy_resource_ids.h"
#include "proxy_settings_store.h"
#include "win_test_support.h"

namespace corvix {
namespace {

// GetTempPathA ends its result with a backslash, so the name is simply appended. The name is
// fixed: tests using it share one file and must not run at the same time.
std::string TestFilePath() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "corvix_proxy_test_authfile.txt";
}

// Returns a marker instead of failing when the file cannot be opened, so a test can expect a
// missing file and tell it from an empty one.
std::string ReadAll(const std::string& path) {
  std::string content;
  // Sharing is limited to reading, so the open also fails while another handle still has the file
  // open for writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<cannot open>";
  char buffer[512];
  // At the end of a file ReadFile succeeds with zero bytes, so the loop has to test both the
  // result and this count.
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
  CloseHandle(file);
  return content;
}

// Returns the raw buffer of a TOKEN_USER. The Sid pointer in it points into the same buffer, so a
// caller has to keep the vector alive, and unchanged, for as long as it uses the SID.
std::vector<BYTE> CurrentUser() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  // Ample room: a SID takes at most 68 bytes, and the structure in front of it is small.
  std::vector<BYTE> user(256);
  DWORD size = static_cast<DWORD>(user.size());
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  return user;
}

// Builds S-1-5-18, the SID of SYSTEM, from the NT authority and one sub-authority. The comparison
// is made before FreeSid, which must release what AllocateAndInitializeSid returned.
bool IsLocalSystem(PSID sid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  const bool same = EqualSid(sid, system);
  FreeSid(system);
  return same;
}

// Who the file's security lets in. Wine keeps no descriptor of its own for a file: it derives one from
// the Unix mode, always with an entry for SYSTEM and without the protected flag, so only "nobody but the
// user" can be checked on the file itself; the exact descriptor is checked where it is built.
void ExpectOnlyTheUserLetIn(const std::string& path) {
  // The owner and the DACL returned below point into the descriptor, so the single LocalFree at
  // the end releases all three and must come after their last use.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, &dacl, nullptr, &descriptor),
            ERROR_SUCCESS);
  std::vector<BYTE> user = CurrentUser();
  const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  EXPECT_TRUE(owner && EqualSid(owner, me));
  // The loop below reads through this pointer. An empty DACL, which lets nobody in, passes here
  // but fails at the end because no entry for the user was found.
  ASSERT_NE(dacl, nullptr) << "a null DACL lets everyone in";
  bool userEntry = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    GetAce(dacl, i, &entry);
    const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // The SID is stored inside the entry and varies in length; SidStart is merely its first DWORD,
    // so the address of that field is the address of the SID.
    const PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if (EqualSid(sid, me)) {
      // FILE_ALL_ACCESS is a set of many bits, and the user must have every one of them.
      userEntry = (ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
    } else {
      EXPECT_TRUE(IsLocalSystem(sid)) << "entry " << i << " lets someone else in";
    }
  }
  EXPECT_TRUE(userEntry);
  LocalFree(descriptor);
}

// Examines the descriptor in memory, where the protected flag and the exact entry can be seen
// whatever the file system would keep of them.
TEST(OwnerOnlySecurity, GivesTheUserAloneFullControlWithoutInheritance) {
  OwnerOnlySecurity security;
  ASSERT_TRUE(security.Build());
  const auto descriptor = static_cast<PSECURITY_DESCRIPTOR>(security.Attributes()->lpSecurityDescriptor);
  // This flag is about child processes inheriting the handle. Inheritance of permissions is a
  // separate matter, covered by the control bits and the entry's flags below.
  EXPECT_FALSE(security.Attributes()->bInheritHandle);
  std::vector<BYTE> user = CurrentUser();
  const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

  PSID owner = nullptr;
  BOOL defaulted = TRUE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  EXPECT_TRUE(owner && EqualSid(owner, me));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  // A protected DACL takes no inheritable entries from the parent folder. Without the flag, the
  // folder's permissions could be added to the user's.
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  // Both parts matter: a DACL that is present but null grants access to everyone.
  ASSERT_TRUE(present && dacl);
  ASSERT_EQ(dacl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &entry));
  const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // Zero means that the entry was not inherited and is not passed on to child objects.
  EXPECT_EQ(ace->Header.AceFlags, 0);
  // An exact match, unlike the check on the file itself, which accepts a mask with further bits.
  EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_ALL_ACCESS));
  EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&ace->SidStart), me));
}

class ProxyAuthFileTest : public ::testing::Test {
 protected:
  // A run that was broken off may have left the file behind. If there is none, the deletion fails
  // and that is ignored.
  void SetUp() override { DeleteFileA(path_.c_str()); }
  void TearDown() override { DeleteFileA(path_.c_str()); }
  const std::string path_ = TestFilePath();
};

TEST_F(ProxyAuthFileTest, HoldsTheTwoLinesForTheUserAlone) {
  ASSERT_TRUE(WriteProxyAuthFile(path_, "alice", "s3cret pass"));
  EXPECT_EQ(ReadAll(path_), "alice\r\ns3cret pass\r\n");
  ExpectOnlyTheUserLetIn(path_);
}

TEST_F(ProxyAuthFileTest, KeepsAtMost48CharactersOfEachAndEmptyAnswers) {
  // Of 60 characters 48 stay, and the empty password still gets its own line end, so the file
  // keeps its two lines: 48 + 2 + 2 = 52 bytes.
  ASSERT_TRUE(WriteProxyAuthFile(path_, std::string(60, 'u'), ""));
  EXPECT_EQ(ReadAll(path_), std::string(48, 'u') + "\r\n\r\n");
}

TEST_F(ProxyAuthFileTest, TruncatesAnEarlierFileAndMakesItPrivate) {
  // A file left by an earlier run, readable by everyone.
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // These 54 bytes are far more than the 9 that replace them, so a write that did not truncate
  // would leave a tail for ReadAll to show.
  const std::string old = "an old user name that is longer\r\nand an old password\r\n";
  DWORD written = 0;
  WriteFile(file, old.data(), static_cast<DWORD>(old.size()), &written, nullptr);
  CloseHandle(file);
  // Security attributes given to CreateFile take effect only when it creates a file, not when it
  // opens an existing one. This case therefore fails if the writer relies on them while reusing
  // the old file.
  SetNamedSecurityInfoA(const_cast<char*>(path_.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr);  // a null DACL: everyone

  ASSERT_TRUE(WriteProxyAuthFile(path_, "bob", "pw"));
  EXPECT_EQ(ReadAll(path_), "bob\r\npw\r\n");
  ExpectOnlyTheUserLetIn(path_);
}

TEST_F(ProxyAuthFileTest, FailsWithoutLeavingAFileWhereNoneCanBeMade) {
  // Relies on the machine having no such folder on a drive Q.
  EXPECT_FALSE(WriteProxyAuthFile("Q:\\no such drive\\openvpn_authfile.txt", "alice", "pw"));
}

// What each edit of the prompt held at the moment it was destroyed, seen through a hook on the prompt's
// thread: the text left in a destroyed edit's memory is what a later reader of that memory finds.
class EditTextsAtDestroy {
 public:
  explicit EditTextsAtDestroy(DWORD thread) {
    // Set before the hook is installed, because the callback can run on the prompt's thread as
    // soon as the hook is in place.
    Self() = this;
    // WH_CALLWNDPROC sees a sent message before the window procedure does, so at WM_DESTROY the
    // edit still has its text. No module is needed for a hook on a thread of this process.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, &EditTextsAtDestroy::Seen, nullptr, thread);
  }
  ~EditTextsAtDestroy() {
    // The reverse of the constructor's order: the hook goes first, then the pointer its callback
    // uses.
    if (hook_) UnhookWindowsHookEx(hook_);
    Self() = nullptr;
  }
  EditTextsAtDestroy(const EditTextsAtDestroy&) = delete;
  EditTextsAtDestroy& operator=(const EditTextsAtDestroy&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  // Hands out a copy made under the lock, because the callback appends on the prompt's thread.
  std::vector<std::string> Texts() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  // A hook callback gets no pointer of the caller's, so it finds the object through this static.
  // Only one object may therefore exist at a time.
  static EditTextsAtDestroy*& Self() {
    static EditTextsAtDestroy* self = nullptr;
    return self;
  }
  static LRESULT CALLBACK Seen(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    const int id = GetDlgCtrlID(message->hwnd);
    // Other windows and messages of the thread pass through here as well; only the destruction of
    // the two credential edits is recorded.
    if (code == HC_ACTION && message->message == WM_DESTROY && Self() &&
        (id == IDC_PROXY_AUTH_USER || id == IDC_PROXY_AUTH_PASSWORD)) {
      char text[64] = {};
      // The hook runs on the thread that owns the edit, so the text can be fetched directly. It is
      // read before the mutex is taken, so no message is sent while the lock is held.
      GetWindowTextA(message->hwnd, text, sizeof text);
      const std::lock_guard<std::mutex> lock(Self()->mutex_);
      // The id goes in front so that the two edits can be told apart: a wiped edit gives the id
      // and a colon, one that was not wiped has its text after the colon.
      Self()->texts_.push_back(std::to_string(id) + ":" + text);
    }
    // CallNextHookEx ignores its first argument, so the hook's handle is not needed.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  HHOOK hook_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Both ways out of the prompt leave nothing of the credentials in its edits; only OK writes the file and
// lets the connection go on, the window's X is a Cancel.
TEST(ProxyCredentialsPrompt, EmptiesBothEditsAndOnlyOkWritesTheFile) {
  const struct {
    const char* label;
    bool ok;
  } cases[] = {{"OK", true}, {"closed with X", false}};
  testing::ResetSettings();
  const std::string path = TestFilePath();
  // One entry for each edit, with nothing after the colon. An edit whose destruction was not seen
  // would be missing from the recorded list and fail the comparison too.
  std::vector<std::string> empty = {std::to_string(IDC_PROXY_AUTH_USER) + ":",
                                    std::to_string(IDC_PROXY_AUTH_PASSWORD) + ":"};
  // Both lists are sorted, so the order in which the edits are destroyed does not matter.
  std::sort(empty.begin(), empty.end());
  for (const auto& c : cases) {
    // Deleted for each case, or the file written by OK would still be there when the X case checks
    // that none exists.
    DeleteFileA(path.c_str());
    auto answered = std::async(std::launch::async, [&] { return PromptProxyCredentials(path); });
    HWND prompt = nullptr;
    ASSERT_TRUE(testing::WaitUntil([&] {
      return (prompt = FindWindowA("#32770", "CorVix - Proxy Authentication")) != nullptr && IsWindowVisible(prompt);
    })) << c.label;
    // The hook needs the id of the prompt's thread, so it can be set only once the window is
    // there, and it has to be in place before the message that ends the dialog.
    const EditTextsAtDestroy seen(GetWindowThreadProcessId(prompt, nullptr));
    ASSERT_TRUE(seen.Hooked()) << c.label;
    SetDlgItemTextA(prompt, IDC_PROXY_AUTH_USER, "alice");
    SetDlgItemTextA(prompt, IDC_PROXY_AUTH_PASSWORD, "s3cret");
    // IDOK with a zero high word is what a click on the button would send. Posting lets the test
    // go on to its timed wait.
    PostMessageA(prompt, c.ok ? WM_COMMAND : WM_CLOSE, c.ok ? IDOK : 0, 0);
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.label;
    EXPECT_EQ(answered.get(), c.ok) << c.label;
    std::vector<std::string> texts = seen.Texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, empty) << c.label;
    EXPECT_EQ(ReadAll(path), c.ok ? "alice\r\ns3cret\r\n" : "<cannot open>") << c.label;
  }
  DeleteFileA(path.c_str());
}

// A save replaces every field in one step: a connection starting meanwhile sees the old set or the new
// one, never a mixture.
TEST(ProxySettingsLock, ComposingWhileSavingNeverMixesTwoSettings) {
  testing::ResetSettings();
  ProxySettings http;
  http.proxy_source = kProxyManual;
  http.proxy_type = kProxyHttp;
  http.proxy_http_address = "10.0.0.5";
  http.proxy_http_port = "3128";
  http.proxy_socks_address = "10.9.9.9";
  http.proxy_socks_port = "9999";
  ProxySettings socks = http;
  socks.proxy_type = kProxySocks;
  socks.proxy_http_address = "10.8.8.8";
  socks.proxy_http_port = "8888";
  socks.proxy_socks_address = "192.168.1.1";
  socks.proxy_socks_port = "1080";
  // Applied before the saver starts, so that even the first compose finds one of the two sets and
  // not the reset state.
  ApplyProxySettings(http);

  std::atomic<bool> stop{false};
  std::thread saver([&] {
    while (!stop) {
      ApplyProxySettings(socks);
      ApplyProxySettings(http);
    }
  });
  int mixed = 0;
  // The loop makes at least 20000 rounds and goes on, up to 200000, until both sets have turned
  // up.
  int composed = 0;
  bool sawHttp = false;
  bool sawSocks = false;
  // Until both sets have been seen many times over: the saver really ran while composing.
  for (; composed < 200000 && !(sawHttp && sawSocks && composed >= 20000); ++composed) {
    // A refusal counts as a mixture, since each of the two sets is complete and has to give
    // arguments.
    const std::string options = ComposeProxyArguments(0, 1).value_or("<refused>");
    if (options == "--http-proxy 10.0.0.5 3128") {
      sawHttp = true;
    } else if (options == "--socks-proxy 192.168.1.1 1080") {
      sawSocks = true;
    } else {
      ++mixed;
    }
  }
  // Must not be an ASSERT: returning here would destroy a thread that has not been joined, which
  // ends the whole process.
  EXPECT_TRUE(sawHttp && sawSocks) << "the save never overlapped a compose";
  stop = true;
  saver.join();
  EXPECT_EQ(mixed, 0);
}

constexpr const char* kProxyKey = "Software\\CorVIX-GUI";

class ProxySettingsStoreTest : public ::testing::Test {
 protected:
  // The key is removed with all its subkeys before and after each test, and the settings in memory
  // are reset, so no test sees another's values. A missing key makes the removal fail, which is
  // ignored.
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, kProxyKey);
    testing::ResetSettings();
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kProxyKey); }

  // Takes the type and the raw bytes, so a test can also store a value of the wrong type.
  static void Put(const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProxyKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }
  // The size given to RegSetValueExA must include the terminating zero of a REG_SZ value, so it is
  // added to the text here.
  static void PutText(const char* name, const std::string& text) { Put(name, REG_SZ, text + std::string(1, '\0')); }
};

TEST_F(ProxySettingsStoreTest, WithoutAKeyOnlyTheAuthFilePathIsSet) {
  LoadProxySettings();
  const ProxySettings loaded = ProxySettingsSnapshot();
  EXPECT_EQ(loaded.proxy_source, kProxyConfigFile);
  EXPECT_EQ(loaded.proxy_type, kProxyHttp);
  EXPECT_EQ(loaded.proxy_http_auth, 0);
  EXPECT_EQ(loaded.proxy_http_address, "");
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  EXPECT_EQ(loaded.proxy_auth_file, std::string(folder) + "openvpn_authfile.txt");
}

TEST_F(ProxySettingsStoreTest, ReadsTheValuesAndIgnoresOnesThatAreTooLongOrNotText) {
  // The choices are stored as digits in text form: 2 is loaded as kProxyManual and 1 as
  // kProxySocks.
  PutText("proxy_source", "2");
  PutText("proxy_type", "1");
  PutText("proxy_http_auth", "1");
  PutText("proxy_http_address", std::string(99, 'a'));
  PutText("proxy_http_port", "312800");  // longer than its room of 5
  // One character more than the 99 that fit. The value is dropped whole, not cut to 99.
  PutText("proxy_socks_address", std::string(100, 's'));
  PutText("proxy_socks_port", "1080");
  LoadProxySettings();
  ProxySettings loaded = ProxySettingsSnapshot();
  EXPECT_EQ(loaded.proxy_source, kProxyManual);
  EXPECT_EQ(loaded.proxy_type, kProxySocks);
  EXPECT_EQ(loaded.proxy_http_auth, 1);
  EXPECT_EQ(loaded.proxy_http_address, std::string(99, 'a'));
  EXPECT_EQ(loaded.proxy_http_port, "");
  EXPECT_EQ(loaded.proxy_socks_address, "");
  EXPECT_EQ(loaded.proxy_socks_port, "1080");

  // The right number in the wrong type. The length is given because the bytes contain zeros. The
  // source must fall back to its default and not keep kProxyManual from the load before.
  Put("proxy_source", REG_DWORD, std::string("\x02\0\0\0", 4));
  PutText("proxy_type", "10");  // two characters: too long for its room of one
  LoadProxySettings();
  loaded = ProxySettingsSnapshot();
  EXPECT_EQ(loaded.proxy_source, kProxyConfigFile);
  EXPECT_EQ(loaded.proxy_type, kProxyHttp);
}

TEST_F(ProxySettingsStoreTest, StoreWritesTheSevenValuesWithTheirTerminatingZero) {
  LoadProxySettings();
  ProxySettings settings;
  settings.proxy_source = kProxyNone;
  settings.proxy_type = kProxySocks;
  settings.proxy_http_address = "10.0.0.5";
  settings.proxy_http_port = "3128";
  settings.proxy_socks_address = "192.168.1.1";
  settings.proxy_socks_port = "1080";
  // The settings to be stored are given no path here; storing them must keep the one that loading
  // filled in.
  const std::string authFile = ProxySettingsSnapshot().proxy_auth_file;
  StoreProxySettings(settings);
  EXPECT_EQ(ProxySettingsSnapshot().proxy_source, kProxyNone);  // kept until the next start
  EXPECT_EQ(ProxySettingsSnapshot().proxy_auth_file, authFile);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kProxyKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // Numbers are written as digits, kProxyNone as 0 and kProxySocks as 1. The authentication flag
  // was not set above and is expected as 0.
  const std::pair<const char*, std::string> expected[] = {
      {"proxy_source", "0"},       {"proxy_type", "1"},
      {"proxy_http_auth", "0"},    {"proxy_http_address", "10.0.0.5"},
      {"proxy_http_port", "3128"}, {"proxy_socks_address", "192.168.1.1"},
      {"proxy_socks_port", "1080"}};
  for (const auto& [name, text] : expected) {
    char data[128] = {};
    // Goes in as the room in the buffer and comes back as the bytes stored, so it is set anew for
    // each value.
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS) << name;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << name;
    // The stored size counts the terminating zero: 5 for "3128".
    EXPECT_EQ(size, text.size() + 1) << name;
    EXPECT_EQ(std::string(data), text) << name;
  }
  RegCloseKey(key);
}

TEST_F(ProxySettingsStoreTest, KeyThatCannotBeCreatedIsReportedAndTheSettingsStillChange) {
  // A key this user may read but not write to.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProxyKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::vector<BYTE> user = CurrentUser();
  const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  EXPLICIT_ACCESS_A access = {};
  // Leaves out the rights to set values and create subkeys. WRITE_DAC and DELETE let the user
  // still change the security and remove the key afterwards.
  access.grfAccessPermissions = KEY_READ | WRITE_DAC | DELETE;
  access.grfAccessMode = SET_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  // With TRUSTEE_IS_SID this field carries a pointer to a SID in place of a name, hence the cast.
  // The SID lies in the user buffer, which must still exist here.
  access.Trustee.ptstrName = static_cast<LPSTR>(me);
  PACL dacl = nullptr;
  ASSERT_EQ(SetEntriesInAclA(1, &access, nullptr, &dacl), ERROR_SUCCESS);
  // The protected flag keeps out entries inherited from the parent key, which could give the user
  // back the right to write.
  ASSERT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, dacl, nullptr),
            ERROR_SUCCESS);
  LocalFree(dacl);
  // Access is checked when a key is opened, so this handle would keep its full access; the code
  // under test has to open the key anew.
  RegCloseKey(key);
  // The rest means something only if writing is really refused, so that is tried first, and the
  // test is skipped where the open succeeds.
  HKEY probe = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProxyKey, 0, KEY_WRITE, &probe) == ERROR_SUCCESS) {
    RegCloseKey(probe);
    GTEST_SKIP() << "this system does not enforce registry key security";
  }

  LoadProxySettings();
  // Created before the store, so that a box shown during that call is seen.
  testing::MessageBoxWatcher boxes;
  ProxySettings settings;
  settings.proxy_source = kProxyManual;
  settings.proxy_http_address = "10.0.0.5";
  settings.proxy_http_port = "3128";
  StoreProxySettings(settings);
  // Compares the whole list, so a second message box would fail as well.
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error creating \"HKEY_CURRENT_USER\\Software\\CorVIX-GUI\" key."});
  EXPECT_EQ(ProxySettingsSnapshot().proxy_source, kProxyManual);
}

}  // namespace
}  // namespace corvix
