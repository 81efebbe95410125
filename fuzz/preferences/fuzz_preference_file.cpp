// The preferences file decoder on arbitrary bytes: it must refuse with qv::Error or decode,
// and a decoded file must encode back to exactly its bytes (the form has one spelling).
// The input is tried as it is and sealed with its checksum, so that the fuzzer reaches
// the structure behind the checksum.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/preferences/preference_file.h"
#include "toolkit/runtime/errors.h"

namespace {

using namespace qv::platform;

void decodeAndCompare(std::span<const std::uint8_t> bytes) {
  PreferenceMap values;
  try {
    values = decodePreferences(bytes);
  } catch (const qv::Error&) {
    return;
  }
  const auto again = encodePreferences(values);
  if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  decodeAndCompare(bytes);
  std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
  const auto crc = preferenceChecksum(bytes);
  for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  decodeAndCompare(sealed);
  return 0;
}
