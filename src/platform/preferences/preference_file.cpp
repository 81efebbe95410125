/*
 * Turns a preference map into the file's bytes and back. Encoding appends header and entries to
 * one growing buffer and closes it with a checksum of what is there. Decoding goes the other way:
 * size and checksum are tested first, then a bounds-checked cursor walks the entries, and a broken
 * rule throws before a map is returned. Writer and Reader mirror each other, so a change to one
 * layout step needs its partner changed too.
 */
#include "platform/preferences/preference_file.h"

#include <array>
#include <bit>
#include <cstring>

#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'Q', 'V', 'P', 'F'};
constexpr std::uint32_t kVersion = 1;

enum class Tag : std::uint8_t { kBool = 1, kInt = 2, kDouble = 3, kText = 4 };

}  // namespace

std::uint32_t preferenceChecksum(std::span<const std::uint8_t> bytes) {
  // Built on the first call and kept. Each entry is the effect of eight single-bit steps on one
  // byte value, which lets the loop below take a byte at a time.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // For i = 128, seven shifts bring c to 1 and the eighth step turns it into 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes count; with the final inversion, empty input
  // gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (auto b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

namespace {

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u32(std::uint32_t v) { little(v, 4); }
  void u64(std::uint64_t v) { little(v, 8); }
  void bytes(const std::string& s) {
    // The size goes first, so the text may hold any byte, zero included.
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t>& out() { return out_; }

 private:
  void little(std::uint64_t v, int n) {
    // Lowest byte first, whatever the machine's own order: 1 as a u32 becomes 01 00 00 00.
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> out_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> take(std::size_t n, const char* what) {
    // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + n could for a huge
    // n.
    if (n > bytes_.size() - at_) throw Error(std::string("truncated ") + what);
    auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  std::uint8_t u8(const char* what) { return take(1, what)[0]; }
  std::uint32_t u32(const char* what) { return static_cast<std::uint32_t>(little(4, what)); }
  std::uint64_t u64(const char* what) { return little(8, what); }
  std::string text(const char* what) {
    const auto size = u32(what);
    auto part = take(size, what);
    return std::string(part.begin(), part.end());
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::uint64_t little(int n, const char* what) {
    auto part = take(static_cast<std::size_t>(n), what);
    std::uint64_t v = 0;
    // The cast comes before the shift because a byte would otherwise be widened only to int, too
    // narrow for shifts of 32 and more. Bytes 34 12 00 00 give 0x1234.
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(part[i]) << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> encodePreferences(const PreferenceMap& values) {
  Writer w;
  for (auto b : kMagic) w.u8(b);
  w.u32(kVersion);
  w.u32(static_cast<std::uint32_t>(values.size()));
  // The map iterates in ascending key order, which the decoder insists on.
  for (const auto& [key, value] : values) {
    w.bytes(key);
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, bool>) {
            w.u8(static_cast<std::uint8_t>(Tag::kBool));
            w.u8(v ? 1 : 0);
          } else if constexpr (std::is_same_v<V, std::int64_t>) {
            w.u8(static_cast<std::uint8_t>(Tag::kInt));
            w.u64(static_cast<std::uint64_t>(v));
          } else if constexpr (std::is_same_v<V, double>) {
            w.u8(static_cast<std::uint8_t>(Tag::kDouble));
            // Copying the bit pattern brings back the exact double, negative zero included.
            w.u64(std::bit_cast<std::uint64_t>(v));
          } else {
            w.u8(static_cast<std::uint8_t>(Tag::kText));
            w.bytes(v);
          }
        },
        value);
  }
  // The argument is computed before u32 appends, so the checksum does not cover itself.
  w.u32(preferenceChecksum(w.out()));
  return std::move(w.out());
}

PreferenceMap decodePreferences(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxPreferenceFileSize) throw Error("file too large");
  // The least file is 16 bytes: magic, version, count and checksum, four each. This also keeps the
  // two splits below within range.
  if (bytes.size() < kMagic.size() + 12) throw Error("file too short");
  const auto body = bytes.first(bytes.size() - 4);
  Reader tail(bytes.last(4));
  // Checked before parsing, so a changed byte is normally reported as a mismatch, not as a strange
  // field.
  if (tail.u32("checksum") != preferenceChecksum(body)) throw Error("checksum mismatch");
  Reader r(body);
  auto magic = r.take(kMagic.size(), "header");
  if (!std::equal(magic.begin(), magic.end(), kMagic.begin()))
    throw Error("not a preferences file");
  const auto version = r.u32("header");
  if (version != kVersion) throw Error("unknown version " + std::to_string(version));
  // Nothing is reserved from this number: a count larger than the entries present ends in a
  // "truncated" error.
  const auto count = r.u32("header");

  PreferenceMap values;
  const std::string* previous = nullptr;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto key = r.text("key");
    // Strict order rules out duplicates and makes the end of the map the right hint for each
    // insertion.
    if (previous && !(*previous < key)) throw Error("keys out of order or repeated");
    PreferenceValue value;
    const auto tag = r.u8("value");
    switch (static_cast<Tag>(tag)) {
      case Tag::kBool: {
        const auto b = r.u8("value");
        // A byte of 2 is refused, not read as true.
        if (b > 1) throw Error("bad bool value");
        value = b == 1;
        break;
      }
      case Tag::kInt:
        value = static_cast<std::int64_t>(r.u64("value"));
        break;
      case Tag::kDouble:
        value = std::bit_cast<double>(r.u64("value"));
        break;
      case Tag::kText:
        value = r.text("value");
        break;
      default:
        throw Error("unknown value type " + std::to_string(tag));
    }
    auto it = values.emplace_hint(values.end(), std::move(key), std::move(value));
    // Points at the key inside the map, since the local one was moved from; map nodes stay put as
    // others are added.
    previous = &it->first;
  }
  // Catches a count smaller than the entries present.
  if (!r.atEnd()) throw Error("trailing bytes");
  return values;
}

}  // namespace qv::platform
