/*
 * Checks that random fills do not repeat and reach the end of a large buffer.
 */
#include "platform/windows/bcrypt_random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace qv::platform::windows_platform {
namespace {

TEST(BcryptRandom, FillsEveryByteAndNeverRepeats) {
  BcryptRandom random;
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int i = 0; i < 100; ++i) {
    std::array<std::uint8_t, 16> bytes{};
    random.fill(bytes);
    // insert() reports false for a value already seen; with 128 random bits, a chance repeat is
    // negligible.
    EXPECT_TRUE(seen.insert(bytes).second);
  }
  // The tail of a large request is filled too.
  std::vector<std::uint8_t> large(1 << 20, 0);
  random.fill(large);
  std::size_t zeros = 0;
  // Random data gives about 4096 / 256 = 16 zeros here, an unfilled tail 4096.
  for (std::size_t i = large.size() - 4096; i < large.size(); ++i) zeros += large[i] == 0;
  EXPECT_LT(zeros, 64u);
}

}  // namespace
}  // namespace qv::platform::windows_platform
