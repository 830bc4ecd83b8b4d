/*
 * Checks NormalizeLineBreaksInFile on real files: what it returns, the bytes it leaves, and
 * whether the file's identity, attributes and access list come out as expected. Each test works in
 * a scratch folder that is emptied and removed when it goes out of scope, and several list that
 * folder afterwards to show that no working file stayed behind. The access list test also needs
 * helpers that walk the Windows security descriptor.
 */
#include "line_breaks_file.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "owner_only_security.h"
#include "unique_handle.h"

namespace corvix {
namespace {

// A fresh folder under the temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    // The name depends on the process alone, so two objects alive at once would share one folder
    // and the first to go would empty it for the other. Keep one at a time.
    path_ = std::string(base) + "corvix-line-breaks-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() {
    for (const std::string& name : Names()) {
      const std::string file = path_ + "\\" + name;
      // DeleteFileA refuses a read-only file, and one test leaves such a file here; without this
      // the folder would stay behind too.
      SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(file.c_str());
    }
    RemoveDirectoryA(path_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return path_ + "\\" + name; }

  // Lists hidden files as well, so a leftover shows up whatever its attributes. A folder that
  // can't be searched gives an empty list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const win::FindHandle find(FindFirstFileA((path_ + "\\*").c_str(), &found));
    if (!find.valid()) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.get(), &found));
    return names;
  }

 private:
  std::string path_;
};

void Write(const std::string& path, const std::string& text) {
  // Binary mode keeps "\n" a single byte; a text stream would write CR LF and leave nothing to
  // normalise. The temporary stream closes at the end of the statement, so the file is free before
  // the function under test opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file system's identity of the file at `path` (volume and file index).
std::string FileIdentity(const std::string& path) {
  // Access 0 is enough to query the file's information, and it works on files that can't be opened
  // for writing. Failure gives an empty string, which equals another failure, so a caller must
  // check one result before comparing.
  const win::UniqueHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return {};
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow);
}

TEST(NormalizeLineBreaksInFile, RewritesWithCrLfAndLeavesNothingBehind) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
    // The expected return value: true only where the bytes change. A file already in CR LF form
    // and an empty one give false, as does one with a zero byte, whose LF breaks stay as they are.
    // That text needs its length, 14, spelled out, or the string would end at the zero after
    // "key".
    bool rewritten;
  } cases[] = {
      {"LF breaks", "client\ndev tun\n", "client\r\ndev tun\r\n", true},
      {"mixed breaks", "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n", true},
      {"already CR LF", "client\r\n", "client\r\n", false},
      {"empty file", "", "", false},
      {"zero byte", std::string("key\0data\nmore\n", 14), std::string("key\0data\nmore\n", 14), false},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so a file left by one row can't show up in the next row's listing.
    ScratchFolder folder;
    const std::string path = folder.File("office.ovpn");
    Write(path, c.text);
    EXPECT_EQ(NormalizeLineBreaksInFile(path), c.rewritten) << c.name;
    EXPECT_EQ(Read(path), c.expected) << c.name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"office.ovpn"}) << c.name;
  }
}

// The original is replaced whole by a file written beside it, never truncated and written in place: a
// write that fails half way can then not cost the user the configuration.
TEST(NormalizeLineBreaksInFile, ReplacesTheOriginalInsteadOfOverwritingIt) {
  ScratchFolder folder;
  const std::string path = folder.File("office.ovpn");
  Write(path, "client\nremote vpn.example.com 1194\n");
  // Writing in place would keep the volume and file index, so a changed identity shows that
  // another file now bears the name. The check for empty matters, since a failed first lookup
  // would make the later inequality pass for nothing.
  const std::string before = FileIdentity(path);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(NormalizeLineBreaksInFile(path));
  EXPECT_NE(FileIdentity(path), before);
  EXPECT_EQ(Read(path), "client\r\nremote vpn.example.com 1194\r\n");
}

TEST(NormalizeLineBreaksInFile, LeavesFilesItMustNotRewriteAsTheyAre) {
  ScratchFolder folder;
  const std::string zero = folder.File("binary.ovpn");
  // Has an LF break before the zero byte, so a rewrite that only noticed the zero on the way would
  // show up as a changed "a\n".
  const std::string binary("a\nb\0c\n", 6);
  Write(zero, binary);
  const std::string zeroIdentity = FileIdentity(zero);
  const std::string readOnly = folder.File("locked.ovpn");
  Write(readOnly, "client\n");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_FALSE(NormalizeLineBreaksInFile(zero));
  EXPECT_FALSE(NormalizeLineBreaksInFile(readOnly));
  EXPECT_FALSE(NormalizeLineBreaksInFile(folder.File("missing.ovpn")));

  EXPECT_EQ(Read(zero), binary);
  // Equal bytes alone would not rule out a replacement by an identical copy; the identity does.
  EXPECT_EQ(FileIdentity(zero), zeroIdentity);
  EXPECT_EQ(Read(readOnly), "client\n");
  // Just the two files written above: the missing one was not created, and the refused ones left
  // no working copy.
  EXPECT_EQ(folder.Names().size(), 2u);
}

TEST(NormalizeLineBreaksInFile, KeepsTheFileAttributes) {
  ScratchFolder folder;
  const std::string path = folder.File("hidden.ovpn");
  Write(path, "client\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(NormalizeLineBreaksInFile(path));
  EXPECT_EQ(Read(path), "client\r\n");
  // Looks at the hidden bit alone, as the system may set others, such as the archive bit, on a
  // newly written file.
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

bool IsLocalSystem(PSID sid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  // Builds S-1-5-18, the NT authority with one subauthority; a SID allocated this way has to be
  // released with FreeSid.
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  const bool same = EqualSid(sid, system);
  FreeSid(system);
  return same;
}

// Empty when the file's access list lets in `user` alone; else who else it lets in. Wine derives the
// list from the file's Unix mode, with an entry for SYSTEM always, so that one is not counted.
std::string OthersLetIn(const std::string& path, PSID user) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return "no descriptor";
  }
  // A null list grants everyone full access, while a list with no entries grants nobody any, so
  // the two must not be treated alike.
  std::string others = dacl ? "" : "everyone (no list)";
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    GetAce(dacl, i, &entry);
    const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // The SID is stored inside the entry, starting at SidStart, so this points into the descriptor
    // and needs no freeing of its own.
    const PSID sid = const_cast<DWORD*>(&ace->SidStart);
    // Only allow entries can let someone in, so a deny entry is passed over, along with those for
    // the user and SYSTEM.
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || EqualSid(sid, user) || IsLocalSystem(sid)) continue;
    char* text = nullptr;
    ConvertSidToStringSidA(sid, &text);
    others.append(text ? text : "?").append(" ");
    LocalFree(text);
  }
  // The list and its entries lie within this one block, so it can be freed only after the loop.
  LocalFree(descriptor);
  return others;
}

// A configuration holding an inline key that the user made private keeps that protection.
TEST(NormalizeLineBreaksInFile, KeepsAnOwnerOnlyAccessList) {
  ScratchFolder folder;
  const std::string path = folder.File("office.ovpn");
  OwnerOnlySecurity security;
  ASSERT_TRUE(security.Build());
  {
    // Made private from the start: Wine takes an access list only when a file is created.
    const win::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle was opened with share mode 0, so nobody else can read the file until the block
    // ends and closes it.
    ASSERT_TRUE(file);
    const std::string text = "client\n<key>\nsecret\n</key>\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  }
  // Confirms the starting state, so that a failure after the rewrite points to the rewrite and not
  // to the set-up.
  ASSERT_EQ(OthersLetIn(path, security.User()), "");

  ASSERT_TRUE(NormalizeLineBreaksInFile(path));
  EXPECT_EQ(Read(path), "client\r\n<key>\r\nsecret\r\n</key>\r\n");
  EXPECT_EQ(OthersLetIn(path, security.User()), "");
  // A leftover here would be a second copy of the key.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"office.ovpn"});
}

}  // namespace
}  // namespace corvix
