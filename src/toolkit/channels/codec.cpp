/*
 * Converts values, method calls and reply envelopes to a compact tagged binary form and back. A
 * value is a tag byte followed by its payload; lists and maps write a count and then recurse into
 * their elements. Encoding appends to a byte vector, while decoding runs a Reader forwards over
 * borrowed bytes and throws DecodeError with an offset on malformed input. The top-level decoders
 * also insist that no bytes are left over.
 */
#include "toolkit/channels/codec.h"
#include "toolkit/channels/utf8_check.h"

#include <bit>
#include <cstring>
#include <limits>

namespace qv::channels {
namespace {

// These numbers are the encoded format, shared by encodeValue and Reader::value; changing one
// makes data from the other side unreadable.
enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kDouble = 5,
  kString = 6,
  kList = 7,
  kMap = 8,
};

// putRaw and raw copy numbers in host byte order, so the encoded form is little-endian only
// because the host is.
static_assert(std::endian::native == std::endian::little, "the codec assumes a little-endian host");

template <class T>
void putRaw(Bytes& out, T v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// Writes seven bits a byte, lowest first, with the high bit meaning that more follow: 300 becomes
// AC 02, and sizes below 128 take one byte.
void putSize(Bytes& out, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    throw Error("codec: a text, list or map is too large to encode");
  }
  auto v = static_cast<std::uint32_t>(size);
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// A forward cursor in which each read checks the remaining length before touching the data. It
// does not own the bytes, so they must outlive it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t offset() const { return pos_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  [[noreturn]] void fail(const std::string& what) const { throw DecodeError(what, pos_); }

  std::uint8_t byte() {
    if (atEnd()) fail("unexpected end of data");
    return bytes_[pos_++];
  }

  template <class T>
  T raw() {
    if (remaining() < sizeof(T)) fail("unexpected end of data");
    T v;
    // memcpy because the value can start at any offset, where a direct typed read could be
    // misaligned.
    std::memcpy(&v, bytes_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }

  std::size_t size() {
    std::uint64_t v = 0;
    // Five bytes carry up to 35 bits, so the sum is kept in 64 bits and checked against the 32-bit
    // limit at the end.
    for (int shift = 0; shift < 35; shift += 7) {
      const std::uint8_t b = byte();
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) {
        if (v > std::numeric_limits<std::uint32_t>::max()) fail("size too large");
        return static_cast<std::size_t>(v);
      }
    }
    fail("size longer than 5 bytes");
  }

  std::string text() {
    // Kept so that an encoding error points at the size prefix, where the text begins, and not at
    // its contents.
    const std::size_t start = pos_;
    const std::size_t n = size();
    // Checked before the string is built, so a false size can neither read past the end nor cause
    // a huge allocation.
    if (n > remaining()) fail("text size " + std::to_string(n) + " past the end");
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    if (!isValidUtf8(s)) throw DecodeError("invalid UTF-8 in text", start);
    pos_ += n;
    return s;
  }

  Value value(int depth) {
    // The outermost value has depth 0 and each list or map adds one. The limit bounds the
    // recursion, so deeply nested input ends in an error and not in stack exhaustion.
    if (depth > kMaxDepth) fail("nesting deeper than " + std::to_string(kMaxDepth));
    const std::size_t tagOffset = pos_;
    switch (byte()) {
      case kNull:
        return Value();
      case kTrue:
        return Value(true);
      case kFalse:
        return Value(false);
      case kInt32:
        // Widened to 64 bits, so a reader of the value cannot tell which of the two integer tags
        // carried it.
        return Value(std::int64_t{raw<std::int32_t>()});
      case kInt64:
        return Value(raw<std::int64_t>());
      case kDouble:
        return Value(raw<double>());
      case kString:
        return Value(text());
      case kList: {
        const std::size_t n = count(1);
        List list;
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
        return Value(std::move(list));
      }
      case kMap: {
        // An entry is a key and a value, each at least its tag byte, hence two bytes.
        const std::size_t n = count(2);
        Map map;
        map.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
          Value k = value(depth + 1);
          Value v = value(depth + 1);
          // Entries keep their encoded order, and repeated keys are all kept because nothing
          // compares them.
          map.emplace_back(std::move(k), std::move(v));
        }
        return Value(std::move(map));
      }
      default:
        throw DecodeError("unknown tag " + std::to_string(bytes_[tagOffset]), tagOffset);
    }
  }

 private:
  // Each element takes at least one byte per value, so a count can be checked before
  // anything is allocated for it.
  std::size_t count(std::size_t bytesPerElement) {
    const std::size_t n = size();
    // Dividing avoids the overflow that multiplying the count could bring. With 10 bytes left, a
    // map of 5 entries passes and one of 6 fails.
    if (n > remaining() / bytesPerElement) fail("count " + std::to_string(n) + " past the end");
    return n;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

void requireEnd(const Reader& r) {
  if (!r.atEnd()) r.fail(std::to_string(r.remaining()) + " trailing bytes");
}

}  // namespace

DecodeError::DecodeError(const std::string& what, std::size_t offset)
    : Error("decode error at offset " + std::to_string(offset) + ": " + what), offset_(offset) {}

// Appends to out without clearing it, which lets the callers put a header in front and lets nested
// values share one buffer.
void encodeValue(const Value& value, Bytes& out) {
  struct Visitor {
    Bytes& out;
    void operator()(std::monostate) const { out.push_back(kNull); }
    void operator()(bool b) const { out.push_back(b ? kTrue : kFalse); }
    void operator()(std::int64_t i) const {
      // The smaller form is chosen whenever the number fits: 2147483647 takes 5 bytes with its
      // tag, 2147483648 takes 9.
      if (i >= std::numeric_limits<std::int32_t>::min() &&
          i <= std::numeric_limits<std::int32_t>::max()) {
        out.push_back(kInt32);
        putRaw(out, static_cast<std::int32_t>(i));
      } else {
        out.push_back(kInt64);
        putRaw(out, i);
      }
    }
    void operator()(double d) const {
      out.push_back(kDouble);
      putRaw(out, d);
    }
    void operator()(const std::string& s) const {
      out.push_back(kString);
      putSize(out, s.size());
      out.insert(out.end(), s.begin(), s.end());
    }
    void operator()(const List& l) const {
      out.push_back(kList);
      putSize(out, l.size());
      for (const auto& v : l) encodeValue(v, out);
    }
    void operator()(const Map& m) const {
      out.push_back(kMap);
      putSize(out, m.size());
      for (const auto& [k, v] : m) {
        encodeValue(k, out);
        encodeValue(v, out);
      }
    }
  };
  std::visit(Visitor{out}, value.variant());
}

Bytes encode(const Value& value) {
  Bytes out;
  encodeValue(value, out);
  return out;
}

Value decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  Value v = r.value(0);
  requireEnd(r);
  return v;
}

Bytes encodeMethodCall(const std::string& method, const Value& arguments) {
  Bytes out;
  out.reserve(64 + method.size());  // room for a typical argument without regrowth
  // Writes the name just as encodeValue writes a string, without building a Value for it first.
  out.push_back(kString);
  putSize(out, method.size());
  out.insert(out.end(), method.begin(), method.end());
  encodeValue(arguments, out);
  return out;
}

MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  // This consumes the tag, leaving the reader at the size prefix that text() expects.
  if (r.byte() != kString) throw DecodeError("a method call must start with its name", 0);
  MethodCall call;
  call.method = r.text();
  call.arguments = r.value(0);
  requireEnd(r);
  return call;
}

Bytes encodeSuccess(const Value& result) {
  Bytes out;
  // Marks success. This byte is an envelope kind and not a Tag, although the numbers overlap.
  out.push_back(0);
  encodeValue(result, out);
  return out;
}

Bytes encodeError(const std::string& code, const std::optional<std::string>& message,
                  const Value& details) {
  Bytes out;
  out.push_back(1);
  encodeValue(Value(code), out);
  // An absent message is written as null, so an error is always three values in the order code,
  // message, details, as decodeEnvelope reads them.
  encodeValue(message ? Value(*message) : Value(), out);
  encodeValue(details, out);
  return out;
}

Envelope decodeEnvelope(std::span<const std::uint8_t> bytes) {
  Envelope e;
  // An empty reply is not an error: it gives the envelope with its default kind and no result
  // read.
  if (bytes.empty()) return e;
  Reader r(bytes);
  const std::uint8_t kind = r.byte();
  if (kind == 0) {
    e.kind = Envelope::Kind::success;
    e.result = r.value(0);
  } else if (kind == 1) {
    e.kind = Envelope::Kind::error;
    // Taken before the value is read, because by the time its type is checked the reader has moved
    // past it.
    const std::size_t codeOffset = r.offset();
    Value code = r.value(0);
    if (!code.isString()) throw DecodeError("an error code must be text", codeOffset);
    e.code = code.asString();
    const std::size_t messageOffset = r.offset();
    Value message = r.value(0);
    if (message.isString()) {
      e.message = message.asString();
    } else if (!message.isNull()) {
      throw DecodeError("an error message must be text or absent", messageOffset);
    }
    e.details = r.value(0);
  } else {
    throw DecodeError("unknown envelope kind " + std::to_string(kind), 0);
  }
  requireEnd(r);
  return e;
}

}  // namespace qv::channels
