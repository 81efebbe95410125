#include "platform/linux/secure_random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace qv::platform::linux_platform {
namespace {

TEST(GetrandomSource, FillsEveryByteAndNeverRepeats) {
  GetrandomSource random;
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int i = 0; i < 100; ++i) {
    std::array<std::uint8_t, 16> bytes{};
    random.fill(bytes);
    EXPECT_TRUE(seen.insert(bytes).second);
  }
  // A large request is filled to its end (getrandom may return fewer bytes per call).
  std::vector<std::uint8_t> large(1 << 20, 0);
  random.fill(large);
  std::size_t zeros = 0;
  for (std::size_t i = large.size() - 4096; i < large.size(); ++i) zeros += large[i] == 0;
  EXPECT_LT(zeros, 64u);
}

}  // namespace
}  // namespace qv::platform::linux_platform
