// Any bytes: decoding either fails with a DecodeError or yields a value that re-encodes to
// bytes that decode to the same value.
#include <cstdint>
#include <cstdlib>

#include "toolkit/channels/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::channels;
  std::span<const std::uint8_t> bytes(data, size);
  try {
    const Value v = decode(bytes);
    if (!(decode(encode(v)) == v)) {
      // NaN payloads are the one value that is not equal to itself.
      if (toDebugString(v).find("nan") == std::string::npos) std::abort();
    }
  } catch (const DecodeError&) {
  }
  try {
    decodeMethodCall(bytes);
  } catch (const DecodeError&) {
  }
  try {
    decodeEnvelope(bytes);
  } catch (const DecodeError&) {
  }
  return 0;
}
