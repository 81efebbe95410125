/*
 * Supplies a stable identifier by reading it from the preference store, or by making a random UUID
 * and storing it on first need. Services come from ShellServices, so they must be installed before
 * getOrCreate runs.
 */
#include "shell/utils/native_device_id.h"

#include "shell/utils/shell_services.h"

namespace qv::shell {

runtime::Pending<std::string> NativeDeviceId::getOrCreate() {
  auto store = co_await ShellServices::get().preferenceStore();
  const std::string key(kPreferenceKey);
  if (auto existing = store->getString(key); existing && !existing->empty()) {
    co_return *existing;
  }
  auto id = newUuid(ShellServices::get().secureRandom());
  // The store already holds it in memory, so a failed write still serves this process.
  co_await store->setString(key, id);
  co_return id;
}

std::string NativeDeviceId::newUuid(platform::SecureRandom& random) {
  std::array<std::uint8_t, 16> bytes{};
  random.fill(bytes);
  return uuidFromRandomBytes(bytes);
}

std::string NativeDeviceId::uuidFromRandomBytes(std::array<std::uint8_t, 16> bytes) {
  // The high four bits become the version, 4: 0xAB turns into 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // The top two bits become the variant, binary 10, so 0xFF turns into 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give the 8-4-4-4-12 grouping: 32 digits and 4 hyphens, the 36
    // reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace qv::shell
