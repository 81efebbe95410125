/*
 * Converts between bytes and padded base64 text. Decoding looks characters up in a table built at
 * compile time, runs through the whole groups in a tight loop and treats the last group apart,
 * since only that one may carry padding. decodeBase64 wraps decodeBase64Into with a fresh buffer.
 */
#include "browser_plugin/chromium/base64.h"

#include <array>

namespace qv::browser_plugin {
namespace {

constexpr std::array<std::int8_t, 256> makeTable() {
  std::array<std::int8_t, 256> table{};
  // -1 marks every byte outside the alphabet, '=' included, so padding anywhere but at the end
  // fails like any other bad character.
  for (auto& v : table) v = -1;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kTable = makeTable();

}  // namespace

bool decodeBase64Into(std::string_view text, std::vector<std::uint8_t>& out) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // Eight characters with one '=' give 8 / 4 * 3 - 1 = 5 bytes.
  out.resize(text.size() / 4 * 3 - padding);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t* o = out.data();
  // Whole groups of four; the last group, which may be padded, after.
  const std::size_t whole = text.empty() ? 0 : text.size() / 4 - 1;
  for (std::size_t g = 0; g < whole; ++g, in += 4, o += 3) {
    const std::int32_t bits = (std::int32_t{kTable[in[0]]} << 18) |
                              (std::int32_t{kTable[in[1]]} << 12) |
                              (std::int32_t{kTable[in[2]]} << 6) | std::int32_t{kTable[in[3]]};
    // A character outside the alphabet maps to -1, which makes the whole group negative.
    if (bits < 0) return false;
    o[0] = static_cast<std::uint8_t>(bits >> 16);
    o[1] = static_cast<std::uint8_t>(bits >> 8);
    o[2] = static_cast<std::uint8_t>(bits);
  }
  if (text.empty()) return true;
  const std::size_t kept = 4 - padding;
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    const std::int8_t v = kTable[in[i]];
    if (v < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
  }
  if (padding == 0) {
    o[0] = static_cast<std::uint8_t>(bits >> 16);
    o[1] = static_cast<std::uint8_t>(bits >> 8);
    o[2] = static_cast<std::uint8_t>(bits);
  } else if (padding == 1) {
    // Three characters carry 18 bits but two bytes need 16, so the two spare bits must be zero.
    if (bits & 0x3) return false;
    o[0] = static_cast<std::uint8_t>(bits >> 10);
    o[1] = static_cast<std::uint8_t>(bits >> 2);
  } else {
    // Two characters carry 12 bits for one byte, leaving four spare. "Zg==" decodes to "f", while
    // "Zh==" is refused because its spare bits are 0001.
    if (bits & 0xF) return false;
    o[0] = static_cast<std::uint8_t>(bits >> 4);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
  std::vector<std::uint8_t> out;
  if (!decodeBase64Into(text, out)) return std::nullopt;
  return out;
}

std::string encodeBase64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each group of three bytes, full or not: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    if (i + 1 < bytes.size()) n |= std::uint32_t{bytes[i + 1]} << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace qv::browser_plugin
