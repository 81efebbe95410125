#pragma once

// How every golden picture is compared, whatever painter drew it: a pixel differs when one
// of its channels is off by more than 24 of 255; up to 0.5% of the pixels may differ, so
// that small changes of font rasterization pass and a changed picture does not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace qv::testing {

inline constexpr int kGoldenChannelTolerance = 24;

// The largest difference of one channel between two 0xAARRGGBB pixels.
inline int channelDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    d = std::max(
        d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

inline long countDifferingPixels(const std::uint32_t* a, const std::uint32_t* b,
                                 std::size_t count) {
  long differing = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (channelDistance(a[i], b[i]) > kGoldenChannelTolerance) ++differing;
  }
  return differing;
}

inline long allowedDifferingPixels(long pixelCount) {
  return pixelCount / 200;
}

// QV_UPDATE_GOLDENS=1 asks the golden tests to write their pictures as the new goldens.
inline bool updatingGoldens() {
  const char* update = std::getenv("QV_UPDATE_GOLDENS");
  return update != nullptr && std::string(update) == "1";
}

}  // namespace qv::testing
