/*
 * Checks the binary form of channel values, method calls and reply envelopes. Values are sent
 * through encode() and decode(), compared with exact bytes, or replaced by broken input whose
 * DecodeError text is examined. The layout pinned down here is a tag byte, followed where needed
 * by a little-endian number, or by a size or count and the content. Most cases are table rows, so
 * a new boundary is usually one more row.
 */
#include "toolkit/channels/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::channels {
namespace {

// The name goes into SCOPED_TRACE, so a failure inside the loop tells which row it belongs to.
struct RoundTrip {
  const char* name;
  Value value;
};

TEST(Codec, RoundTripsEveryTypeAndItsBoundaries) {
  // Held as int64 so that i32max + 1 and i32min - 1 give 2147483648 and -2147483649 instead of
  // overflowing.
  const std::int64_t i32min = std::numeric_limits<std::int32_t>::min();
  const std::int64_t i32max = std::numeric_limits<std::int32_t>::max();
  const RoundTrip cases[] = {
      {"absent", Value()},
      {"true", Value(true)},
      {"false", Value(false)},
      {"zero", Value(0)},
      {"int32 max", Value(i32max)},
      {"int32 min", Value(i32min)},
      {"first above int32", Value(i32max + 1)},
      {"first below int32", Value(i32min - 1)},
      {"int64 max", Value(std::numeric_limits<std::int64_t>::max())},
      {"int64 min", Value(std::numeric_limits<std::int64_t>::min())},
      {"whole double", Value(640.0)},
      {"negative zero", Value(-0.0)},
      {"fraction", Value(10.5)},
      {"infinity", Value(std::numeric_limits<double>::infinity())},
      {"empty text", Value("")},
      {"non-ASCII text", Value("Grüße, 東京 🚀")},
      {"text of 200 bytes", Value(std::string(200, 'x'))},
      {"empty list", Value(List{})},
      {"empty map", Value(Map{})},
      {"nested", Value::map({{"button", 2},
                             {"isDown", false},
                             {"list", Value::list({1, 2.5, "a", Value::list({Value()})})},
                             {7, Value::map({{"k", "v"}})}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encode(c.value);
    EXPECT_EQ(decode(bytes), c.value);
  }
}

TEST(Codec, IntegersTakeTheSmallestFormAndDoublesStayDoubles) {
  struct Form {
    Value value;
    std::uint8_t tag;
    std::size_t size;
  };
  // The size includes the tag: an int32 takes 1 + 4 = 5 bytes, an int64 or a double 1 + 8 = 9.
  // 2147483647 still fits the short form, 2147483648 does not.
  const Form forms[] = {
      {Value(-1), 3, 5},
      {Value(std::int64_t{2147483647}), 3, 5},
      {Value(std::int64_t{2147483648}), 4, 9},
      {Value(std::int64_t{-2147483649}), 4, 9},
      {Value(1.0), 5, 9},
      {Value(0.0), 5, 9},
  };
  for (const auto& f : forms) {
    const Bytes b = encode(f.value);
    EXPECT_EQ(b[0], f.tag) << toDebugString(f.value);
    EXPECT_EQ(b.size(), f.size) << toDebugString(f.value);
  }
  // A whole double must not come back as an integer: the type has to survive as well as the
  // number.
  EXPECT_TRUE(decode(encode(Value(480.0))).isDouble());
  EXPECT_TRUE(decode(encode(Value(480))).isInt());
}

TEST(Codec, MapsKeepTheirOrderOnTheWire) {
  const Bytes b = encode(Value::map({{"button", 1}, {"isDown", true}}));
  // Tag 8 opens a map and 2 is its entry count. Each key is tag 6, the size 6 and its letters. The
  // value of "button" is tag 3 with 1 in four bytes, lowest first; that of "isDown" is the lone
  // tag 1 for true.
  const Bytes expected = {8, 2, 6, 6, 'b', 'u', 't', 't', 'o', 'n', 3, 1, 0, 0, 0,
                          6, 6, 'i', 's', 'D', 'o', 'w', 'n', 1};
  EXPECT_EQ(b, expected);
}

TEST(Codec, RejectsMalformedInputWithTheOffset) {
  struct Bad {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  Bytes deep;
  // Nests one-item lists around a null. With a limit of 64, i runs from 0 to 65 and makes 66
  // lists, which is past the limit.
  for (int i = 0; i <= kMaxDepth + 1; ++i) deep.insert(deep.end(), {7, 1});
  deep.push_back(0);
  // Sizes and counts carry seven bits a byte, lowest first, so FF FF FF FF 0F is 4294967295. A
  // count larger than the bytes left is refused before its items are read: {7, 3, 0} claims three
  // items with one byte to go. C0 AF would be a two-byte "/", and ED A0 80 the surrogate U+D800.
  const Bad cases[] = {
      {"empty", {}, "offset 0: unexpected end of data"},
      {"unknown tag", {9}, "offset 0: unknown tag 9"},
      {"truncated int32", {3, 1, 2}, "offset 1: unexpected end of data"},
      {"truncated double", {5, 0, 0, 0, 0}, "offset 1: unexpected end of data"},
      {"text past the end", {6, 5, 'a', 'b'}, "offset 2: text size 5 past the end"},
      {"list count past the end", {7, 3, 0}, "offset 2: count 3 past the end"},
      {"huge map count", {8, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, "count 4294967295 past the end"},
      {"size longer than 5 bytes", {6, 0x80, 0x80, 0x80, 0x80, 0x80, 0}, "size longer than 5 bytes"},
      {"trailing bytes", {0, 0}, "offset 1: 1 trailing bytes"},
      {"invalid UTF-8", {6, 2, 0xC3, 0x28}, "offset 1: invalid UTF-8"},
      {"overlong UTF-8", {6, 2, 0xC0, 0xAF}, "invalid UTF-8"},
      {"UTF-8 surrogate", {6, 3, 0xED, 0xA0, 0x80}, "invalid UTF-8"},
      {"too deep", deep, "nesting deeper than 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      decode(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
      // The expected text only has to occur somewhere in the message, so rows may leave out the
      // offset.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Codec, MethodCallsAndEnvelopes) {
  const auto call = decodeMethodCall(encodeMethodCall("setSize", Value::list({640.0, 480.0, 1.5})));
  EXPECT_EQ(call.method, "setSize");
  EXPECT_EQ(call.arguments, Value::list({640.0, 480.0, 1.5}));
  EXPECT_THROW(decodeMethodCall(encode(Value(1))), DecodeError);

  const auto ok = decodeEnvelope(encodeSuccess(Value("v")));
  EXPECT_EQ(ok.kind, Envelope::Kind::success);
  EXPECT_EQ(ok.result, Value("v"));
  const auto err = decodeEnvelope(encodeError("E1", std::nullopt, Value(3)));
  EXPECT_EQ(err.kind, Envelope::Kind::error);
  EXPECT_EQ(err.code, "E1");
  // A missing message stays missing and does not turn into empty text.
  EXPECT_FALSE(err.message.has_value());
  EXPECT_EQ(err.details, Value(3));
  // An empty reply is a valid answer meaning "not implemented", whereas the unknown first byte 2
  // below is an error.
  EXPECT_EQ(decodeEnvelope(Bytes{}).kind, Envelope::Kind::notImplemented);
  EXPECT_THROW(decodeEnvelope(Bytes{2, 0}), DecodeError);
  // After the 1 for an error come tag 3 with four zero bytes, the integer 0 in place of the code,
  // and two nulls. Only the type of the code is wrong.
  EXPECT_THROW(decodeEnvelope(Bytes{1, 3, 0, 0, 0, 0, 0, 0}), DecodeError) << "code must be text";
}

}  // namespace
}  // namespace qv::channels
