/*
 * Pins down the binary preferences format from both sides: maps are encoded and decoded again, and
 * files assembled by hand reach faults that the encoder is not expected to write. A file is a
 * magic text, a version, an entry count, the entries and a checksum, with integers stored low byte
 * first. Body writes the first two, the test appends the rest, and sealed() adds the checksum;
 * decodeError() then gives the decoder's complaint as text.
 */
#include "platform/preferences/preference_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "toolkit/runtime/errors.h"

namespace qv::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file body built by hand, closed with a correct checksum, for structural faults.
class Body {
 public:
  // The magic takes bytes 0 to 3 and the version bytes 4 to 7, so a case can alter either by
  // index. The entry count is left to the caller.
  Body() { raw("QVPF"), u32(1); }
  Body& raw(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Body& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Body& u32(std::uint32_t v) {
    // Low byte first: 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A length and then the bytes, without a terminator: "a" becomes 01 00 00 00 61.
  Body& text(std::string_view s) { return u32(static_cast<std::uint32_t>(s.size())).raw(s); }
  // The checksum covers all the bytes before it, so it is computed before being appended. Sealing
  // after a deliberate change keeps the checksum right and lets the decoder get as far as the
  // changed field.
  Bytes sealed() const {
    Bytes out = bytes;
    const auto crc = preferenceChecksum(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return out;
  }
  Bytes bytes;
};

std::string decodeError(const Bytes& bytes) {
  try {
    decodePreferences(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "decoded";
}

TEST(PreferenceFile, EveryTypeRoundTrips) {
  // The explicit length of 15 is needed because the text contains a zero byte, where construction
  // from a plain literal would stop.
  const PreferenceMap values = {
      {"", std::string("empty key")},
      {"bool false", false},
      {"bool true", true},
      {"int max", std::numeric_limits<std::int64_t>::max()},
      {"int min", std::numeric_limits<std::int64_t>::min()},
      {"double", -0.0},
      {"double inf", std::numeric_limits<double>::infinity()},
      {"text", std::string("caf\xC3\xA9 \"q\" \\ \n\0x", 15)},
      {"text empty", std::string()},
      {"velmora_native_device_id", std::string("0a1b2c3d-0000-4000-8000-000000000000")},
  };
  const auto decoded = decodePreferences(encodePreferences(values));
  EXPECT_EQ(decoded, values);
  // -0.0 compares equal to 0.0, so the map comparison cannot show a lost sign.
  EXPECT_TRUE(std::signbit(std::get<double>(decoded.at("double"))));
}

// A NaN is unequal even to itself, so the bit patterns are compared, including the low payload
// bits.
TEST(PreferenceFile, NanKeepsItsBits) {
  const double nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000000123});
  const auto decoded = decodePreferences(encodePreferences({{"n", nan}}));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(decoded.at("n"))),
            std::uint64_t{0x7FF8000000000123});
}

TEST(PreferenceFile, EmptyMapRoundTrips) {
  EXPECT_TRUE(decodePreferences(encodePreferences({})).empty());
}

TEST(PreferenceFile, EveryTruncationAndEveryFlippedBitIsRefused) {
  const auto good = encodePreferences({{"a", true}, {"b", std::string("text")}, {"c", 1.5}});
  // n stops one short of the full size, as the complete file is valid.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_THROW(decodePreferences(std::span(good).first(n)), Error) << "prefix " << n;
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      // A fresh copy for each round leaves exactly one bit wrong. The flips reach the checksum
      // bytes as well as the body.
      auto bad = good;
      bad[i] ^= static_cast<std::uint8_t>(1 << bit);
      EXPECT_THROW(decodePreferences(bad), Error) << "byte " << i << " bit " << bit;
    }
  }
}

TEST(PreferenceFile, StructuralFaultsAreRefusedEvenWithAGoodChecksum) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  // After each key comes a type byte: 1 is a bool, 2 an integer and 4 text, while 0 and 5 are
  // unknown. A count of 2 with one entry fails at the missing second key, and a huge count with no
  // entries fails at the first. The cut integer has 4 of its 8 bytes.
  const Case cases[] = {
      {"empty", {}, "file too short"},
      {"bad magic",
       [] {
         // The byte is changed before sealing; changed afterwards, it would be reported as a
         // checksum mismatch.
         auto b = Body();
         b.bytes[0] = 'X';
         return b.u32(0).sealed();
       }(),
       "not a preferences file"},
      {"unknown version",
       [] {
         auto b = Body();
         b.bytes[4] = 2;
         return b.u32(0).sealed();
       }(),
       "unknown version 2"},
      {"count larger than entries", Body().u32(2).text("a").u8(1).u8(1).sealed(), "truncated key"},
      {"count smaller than entries",
       Body().u32(1).text("a").u8(1).u8(1).text("b").u8(1).u8(0).sealed(), "trailing bytes"},
      {"key size past the end", Body().u32(1).u32(0xFFFFFFFF).sealed(), "truncated key"},
      {"text size past the end", Body().u32(1).text("a").u8(4).u32(0x7FFFFFFF).raw("x").sealed(),
       "truncated value"},
      {"unknown type", Body().u32(1).text("a").u8(5).u8(0).sealed(), "unknown value type 5"},
      {"type zero", Body().u32(1).text("a").u8(0).sealed(), "unknown value type 0"},
      {"bool not 0 or 1", Body().u32(1).text("a").u8(1).u8(2).sealed(), "bad bool value"},
      {"int cut short", Body().u32(1).text("a").u8(2).u32(7).sealed(), "truncated value"},
      {"repeated key", Body().u32(2).text("a").u8(1).u8(1).text("a").u8(1).u8(0).sealed(),
       "keys out of order or repeated"},
      {"keys out of order", Body().u32(2).text("b").u8(1).u8(1).text("a").u8(1).u8(0).sealed(),
       "keys out of order or repeated"},
      {"huge count", Body().u32(0xFFFFFFFF).sealed(), "truncated key"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeError(c.bytes), c.error) << c.name;
}

TEST(PreferenceFile, HandBuiltFileDecodes) {
  // Decoding bytes the encoder never touched catches a mistake made alike in both directions,
  // which a round trip would hide.
  const auto values =
      decodePreferences(Body().u32(2).text("a").u8(1).u8(1).text("b").u8(4).text("xy").sealed());
  EXPECT_EQ(values, (PreferenceMap{{"a", true}, {"b", std::string("xy")}}));
}

}  // namespace
}  // namespace qv::platform
