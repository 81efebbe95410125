/*
 * Checks how the device's display name is cleaned, chosen and resolved. _clean trims one
 * candidate, _windowsName picks the first that has something left, and getDisplayName asks the
 * device information service and shares one outcome among its callers. Whatever goes wrong, the
 * caller gets the name "Windows PC" and not an error.
 */
#include "shell/utils/native_device_info.h"

#include <gtest/gtest.h>

#include "services_scope.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::shell {
namespace {

// Trimming works on whole characters, since several of the blanks take two or three bytes. White
// space inside a name stays. If nothing is left the result is nullopt, so a blank name cannot pass
// for a real one.
TEST(NativeDeviceInfo, CleanTrimsUnicodeWhiteSpace) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  } cases[] = {
      {"PC", "PC"},
      {"  desk.lan  ", "desk.lan"},
      {"\t\n\v\f\r desk \r\n", "desk"},
      {"\xC2\xA0\xE2\x80\x83"
       "desk"
       "\xE3\x80\x80\xE2\x80\xA8",
       "desk"},                        // NBSP, em space, ideographic space, line separator
      {"\xC2\x85x\xE1\x9A\x80", "x"},  // NEL, Ogham space mark
      {"inner  space", "inner  space"},
      {"\xE2\x80\x8Bzero-width\xE2\x80\x8B",
       "\xE2\x80\x8Bzero-width\xE2\x80\x8B"},  // not white space
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {" \xFF ", "\xFF"},  // a stray byte is kept, never split
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\xE3\x80\x80\t", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NativeDeviceInfo::_clean(c.input), c.expected) << c.input;
}

// Both candidates are trimmed before they are judged, so " \t " as computer name gives way to the
// product name, and a product name of one no-break space leads on to the fallback.
TEST(NativeDeviceInfo, WindowsNamePrefersComputerNameThenProductName) {
  struct Case {
    platform::DeviceInfo record;
    const char* expected;
  } cases[] = {
      {{"desk.corp.example", "Windows 11 Pro"}, "desk.corp.example"},
      {{"  desk.corp.example \n", "Windows 11 Pro"}, "desk.corp.example"},
      {{"", "Windows 11 Pro"}, "Windows 11 Pro"},
      {{" \t ", "  Windows 11 Pro  "}, "Windows 11 Pro"},
      {{"", ""}, "Windows PC"},
      {{"  ", "\xC2\xA0"}, "Windows PC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NativeDeviceInfo::_windowsName(c.record), c.expected)
        << c.record.computerName << " / " << c.record.productName;
  }
}

TEST(NativeDeviceInfo, ConcurrentCallersShareOneResolution) {
  runtime::TestLoop loop;
  ServicesScope scope;
  auto first = NativeDeviceInfo::getDisplayName();
  auto second = NativeDeviceInfo::getDisplayName();
  loop.runUntilIdle();
  EXPECT_EQ(scope.deviceInfo()->queryCount(), 1);
  scope.deviceInfo()->answer({" studio ", ""});
  // The service has answered but the loop has not run since, so this call arrives between the
  // answer and its delivery and must still join the first resolution. The later call below comes
  // after completion and gets the kept name.
  auto third = NativeDeviceInfo::getDisplayName();
  loop.runUntilIdle();
  for (const auto* result : {&first, &second, &third}) {
    ASSERT_TRUE(result->isComplete());
    EXPECT_EQ(result->peek(), "studio");
  }
  auto later = NativeDeviceInfo::getDisplayName();
  loop.runUntilIdle();
  EXPECT_EQ(later.peek(), "studio");
  EXPECT_EQ(scope.deviceInfo()->queryCount(), 1);
}

TEST(NativeDeviceInfo, AFailedQueryGivesTheFallbackForTheRestOfTheProcess) {
  runtime::TestLoop loop;
  ServicesScope scope;
  auto name = NativeDeviceInfo::getDisplayName();
  // The error is turned into the fallback, which is then kept just like a real name.
  scope.deviceInfo()->fail("system information unreadable");
  loop.runUntilIdle();
  ASSERT_FALSE(name.failed());
  EXPECT_EQ(name.peek(), "Windows PC");
  auto again = NativeDeviceInfo::getDisplayName();
  loop.runUntilIdle();
  EXPECT_EQ(again.peek(), "Windows PC");
  EXPECT_EQ(scope.deviceInfo()->queryCount(), 1) << "a failed resolution is not retried";
}

TEST(NativeDeviceInfo, MissingServicesGiveTheFallback) {
  runtime::TestLoop loop;
  platform::Services empty;
  // Services are installed here but hold no device information source.
  ShellServices::install(&empty);
  auto name = NativeDeviceInfo::getDisplayName();
  loop.runUntilIdle();
  ASSERT_TRUE(name.isComplete());
  EXPECT_EQ(name.peek(), "Windows PC");
  // Takes back the pointer to the local services before they are destroyed.
  ShellServices::install(nullptr);
}

}  // namespace
}  // namespace qv::shell
