#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qv::platform::windows_platform {

// The security identifier of the user this process runs as, from its token. Throws
// qv::Error.
std::vector<std::uint8_t> currentUserSid();

enum class SecuredObject { file, folder };

// Security attributes for a new file or folder that only the current user may open: one
// allowing entry for the user and no inherited ones, so whatever the parent folder allows
// others does not reach it.
class OwnerOnlySecurity {
 public:
  // Throws qv::Error when the user or the descriptor cannot be had.
  explicit OwnerOnlySecurity(SecuredObject object);
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  std::vector<std::uint8_t> sid_;
  std::vector<std::uint8_t> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace qv::platform::windows_platform
