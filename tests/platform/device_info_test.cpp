/*
 * Checks how a Windows product name depends on the build number: below build 22000 the registry
 * text comes back as it is, and from 22000 on each "10" in it becomes "11".
 */
#include "platform/device_info.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(WindowsProductName, TenBecomesElevenFromBuild22000) {
  // Rows without a "10" in the name, the empty one included, must come back unchanged even at
  // build 22000.
  struct Case {
    const char* registry;
    std::uint32_t build;
    const char* expected;
  } cases[] = {
      {"Windows 10 Pro", 19045, "Windows 10 Pro"},
      {"Windows 10 Pro", 21999, "Windows 10 Pro"},
      {"Windows 10 Pro", 22000, "Windows 11 Pro"},
      {"Windows 10 Enterprise LTSC", 26100, "Windows 11 Enterprise LTSC"},
      {"Windows 10 Pro 10", 22631, "Windows 11 Pro 11"},
      {"Windows 100", 22000, "Windows 110"},  // replaced where found, not scanned again
      {"Windows 1010", 22000, "Windows 1111"},
      {"Windows Server 2019", 22000, "Windows Server 2019"},
      {"Windows 11 Home", 22000, "Windows 11 Home"},
      {"", 22000, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsProductName(c.registry, c.build), c.expected)
        << c.registry << " @ " << c.build;
  }
}

}  // namespace
}  // namespace qv::platform
