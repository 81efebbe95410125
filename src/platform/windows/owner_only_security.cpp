/*
 * Builds security attributes whose access list holds one entry, full access for the current user.
 * The user's identifier is read from the process token and copied, then goes into the list, the
 * list into the descriptor and the descriptor into the attributes. These are linked by pointers
 * into the object itself, so it must outlive each call that is given attributes().
 */
#include "platform/windows/owner_only_security.h"

#include "platform/windows/win32_error.h"

namespace qv::platform::windows_platform {

std::vector<std::uint8_t> currentUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    throw win32Error("Cannot open the process token", GetLastError());
  }
  Handle token(raw);
  DWORD size = 0;
  // Called without a buffer to learn the size; it fails by design, so the size is tested and not
  // the result.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) throw win32Error("Cannot read the token's user", GetLastError());
  std::vector<std::uint8_t> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    throw win32Error("Cannot read the token's user", GetLastError());
  }
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid)) throw Error("The token's user is not a valid security identifier");
  // The identifier lies inside the local buffer, so its own bytes are copied out before that
  // buffer goes.
  const auto* bytes = static_cast<const std::uint8_t*>(sid);
  return std::vector<std::uint8_t>(bytes, bytes + GetLengthSid(sid));
}

OwnerOnlySecurity::OwnerOnlySecurity(SecuredObject object) : sid_(currentUserSid()) {
  // ACCESS_ALLOWED_ACE already ends in the first DWORD of the identifier, which is subtracted so
  // as not to count twice: for an identifier of 28 bytes, 8 + 12 - 4 + 28 = 44.
  const DWORD aclSize =
      static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid_.size());
  acl_.resize(aclSize);
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  // What the folder holds inherits the same single entry.
  const DWORD inheritance =
      object == SecuredObject::folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, inheritance, FILE_ALL_ACCESS, sid_.data()) ||
      !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    throw win32Error("Cannot build an owner-only security descriptor", GetLastError());
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

}  // namespace qv::platform::windows_platform
