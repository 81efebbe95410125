#pragma once

// The channels' binary codec. Every value starts with a tag byte:
//   0 absent, 1 true, 2 false,
//   3 integer in 32 bits, 4 integer in 64 bits (only when it does not fit 32),
//   5 double (always a double, whole-valued or not),
//   6 text: size, then UTF-8 bytes; 7 list: count, then items; 8 map: count, then key/value pairs.
// Multi-byte numbers are little-endian; sizes and counts are unsigned LEB128 of at most 5 bytes.
// Decoding is strict: a truncated buffer, a size past the end, an unknown tag, invalid UTF-8,
// nesting deeper than kMaxDepth or trailing bytes is a DecodeError naming the offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/channels/value.h"
#include "toolkit/runtime/errors.h"

namespace qv::channels {

using Bytes = std::vector<std::uint8_t>;

class DecodeError : public Error {
 public:
  DecodeError(const std::string& what, std::size_t offset);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

inline constexpr int kMaxDepth = 64;

void encodeValue(const Value& value, Bytes& out);
Bytes encode(const Value& value);
Value decode(std::span<const std::uint8_t> bytes);

// A method call is its name (text) followed by one argument.
struct MethodCall {
  std::string method;
  Value arguments;
};
Bytes encodeMethodCall(const std::string& method, const Value& arguments);
MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes);

// A reply envelope: [0] value for success; [1] code, message (text or absent), details for
// an error. An empty reply means the method is not implemented on the other side.
struct Envelope {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  Value result;  // success
  std::string code;  // error
  std::optional<std::string> message;
  Value details;
};
Bytes encodeSuccess(const Value& result);
Bytes encodeError(const std::string& code, const std::optional<std::string>& message,
                  const Value& details);
Envelope decodeEnvelope(std::span<const std::uint8_t> bytes);

}  // namespace qv::channels
