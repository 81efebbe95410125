#pragma once

// The preferences file: a small binary form with explicit sizes and types, checked as a
// whole, so that a damaged file is refused rather than half read.
//
//   "QVPF"  u32 version (1)  u32 count
//   count entries, keys strictly ascending:
//     u32 key size, key bytes, u8 type, payload
//       type 1 bool   u8 0 or 1
//       type 2 int    i64
//       type 3 double f64 (IEEE 754 bits)
//       type 4 text   u32 size, bytes
//   u32 CRC-32 of every byte before it
// All numbers little-endian.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/preference_store.h"

namespace qv::platform {

using PreferenceMap = std::map<std::string, PreferenceValue>;

// Larger files are refused before they are read.
inline constexpr std::size_t kMaxPreferenceFileSize = 16 * 1024 * 1024;

// The CRC-32 (IEEE) that ends the file.
std::uint32_t preferenceChecksum(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encodePreferences(const PreferenceMap& values);

// Throws qv::Error naming what is wrong; never reads outside bytes.
PreferenceMap decodePreferences(std::span<const std::uint8_t> bytes);

}  // namespace qv::platform
