#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/secure_random.h"
#include "toolkit/runtime/pending.h"

namespace qv::shell {

// The per-installation device identifier, kept in the user's preference store.
class NativeDeviceId {
 public:
  static constexpr std::string_view kPreferenceKey = "velmora_native_device_id";

  // The stored identifier when one is there and not empty (used unchanged), else a new
  // version-4 UUID, stored before it is returned. A failed write still gives the new
  // identifier. Fails when the store cannot be opened or holds another type under the key.
  static runtime::Pending<std::string> getOrCreate();

  // A random version-4 UUID in the canonical lower-case form.
  static std::string newUuid(platform::SecureRandom& random);
  // The UUID those 16 random bytes make once the version and variant bits are set.
  static std::string uuidFromRandomBytes(std::array<std::uint8_t, 16> bytes);
};

}  // namespace qv::shell
