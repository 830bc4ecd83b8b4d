/*
 * Assembles the security attributes in one pass: the process token gives the user's SID, the SID
 * sizes and fills the ACL, and both go into the descriptor the attributes point to. The descriptor
 * holds pointers into tokenUser_ and acl_, not copies, so this object must outlive every use of
 * its attributes.
 */
#include "owner_only_security.h"

#include "unique_handle.h"

namespace corvix {

using win::UniqueHandle;

bool OwnerOnlySecurity::Build() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) return false;
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  tokenUser_.assign(size, 0);
  if (!GetTokenInformation(token.get(), TokenUser, tokenUser_.data(), size, &size)) return false;
  const PSID user = User();
  if (!IsValidSid(user)) return false;

  // SidStart, the last DWORD of the ACE, is already the SID's first, so it is subtracted once: a
  // 28-byte SID needs 8 + 12 - 4 + 28 = 44 bytes.
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(user);
  acl_.assign(aclSize, 0);
  if (!InitializeAcl(Dacl(), aclSize, ACL_REVISION) ||
      !AddAccessAllowedAceEx(Dacl(), ACL_REVISION, 0, FILE_ALL_ACCESS, user)) {
    return false;
  }
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor_, user, FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, Dacl(), FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return false;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  return true;
}

PSID OwnerOnlySecurity::User() const {
  if (tokenUser_.size() < sizeof(TOKEN_USER)) return nullptr;
  return reinterpret_cast<const TOKEN_USER*>(tokenUser_.data())->User.Sid;
}

}  // namespace corvix
