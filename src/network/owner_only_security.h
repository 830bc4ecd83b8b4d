#pragma once
// Security attributes that give the current user full control of a new file and nobody else any access:
// the user's SID as owner, one allowing entry without inheritance, and a DACL protected from the folder's.
#include <windows.h>

#include <vector>

namespace corvix {

class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity() = default;
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  // False when the user's SID or the descriptor cannot be made; nothing may be created then.
  bool Build();

  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }
  PSID User() const;
  PACL Dacl() { return reinterpret_cast<PACL>(acl_.data()); }

 private:
  std::vector<BYTE> tokenUser_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
};

}  // namespace corvix
