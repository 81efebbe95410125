/*
 * Checks how a device record is made from three system reads: the computer name, the registry's
 * product name and the build number. The reads are replaceable functions, so most tests supply
 * fixed answers or throwing ones. The first tests call the conversion directly; the later ones go
 * through the source, which does the reads on another thread and completes its result on the test
 * loop. The last test uses the real system calls.
 */
#include "platform/windows/device_info_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "support/wait_for.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::platform::windows_platform {
namespace {

using ::testing::HasSubstr;
using testing::waitFor;

// The lambdas hold copies of the arguments, so the access stays valid after this returns. Tests
// start from a working set and replace one read at a time.
SystemInfoAccess answering(std::wstring name, std::optional<std::wstring> product,
                           std::uint32_t build) {
  return SystemInfoAccess{[name] { return name; }, [product] { return product; },
                          [build] { return build; }};
}

// From build 22000 a product name that says 10 is turned into 11, while 21999 keeps it. A missing
// product name gives an empty text, not a failure.
TEST(WindowsDeviceInfo, TheRecordFromWhatTheSystemReports) {
  struct Case {
    const char* name;
    std::wstring computer;
    std::optional<std::wstring> product;
    std::uint32_t build;
    DeviceInfo expected;
  } cases[] = {
      {"Windows 10",
       L"desk.corp.example",
       L"Windows 10 Pro",
       19045,
       {"desk.corp.example", "Windows 10 Pro"}},
      {"Windows 11 still named 10", L"desk", L"Windows 10 Pro", 22000, {"desk", "Windows 11 Pro"}},
      {"the last build of 10", L"desk", L"Windows 10 Home", 21999, {"desk", "Windows 10 Home"}},
      {"no product name", L"desk", std::nullopt, 22631, {"desk", ""}},
      {"no computer name", L"", L"Windows 10 Pro", 19045, {"", "Windows 10 Pro"}},
      {"names beyond ASCII",
       L"b\u00fcro-\u6771",
       L"Windows 10 \u00c9dition",
       19045,
       {"b\xC3\xBCro-\xE6\x9D\xB1",
        "Windows 10 \xC3\x89"
        "dition"}},
      {"blanks are kept for the shell to trim",
       L" desk ",
       L" Windows 10 ",
       1,
       {" desk ", " Windows 10 "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readDeviceInfo(answering(c.computer, c.product, c.build)), c.expected) << c.name;
  }
}

// A read that throws differs from a product name that is merely absent: the exception passes
// through and no partly filled record is returned.
TEST(WindowsDeviceInfo, AProductNameOrBuildThatCannotBeReadFailsTheWholeQuery) {
  auto access = answering(L"desk", L"Windows 10 Pro", 19045);
  auto registryFails = access;
  registryFails.registryProductName = []() -> std::optional<std::wstring> {
    throw Error("Cannot read the product name from the registry: Access is denied. (5)");
  };
  auto buildFails = access;
  buildFails.buildNumber = []() -> std::uint32_t { throw Error("RtlGetVersion failed"); };
  EXPECT_THROW(readDeviceInfo(registryFails), Error);
  EXPECT_THROW(readDeviceInfo(buildFails), Error);
}

TEST(WindowsDeviceInfoSource, QueriesOffTheUiThreadAndCompletesOnIt) {
  runtime::TestLoop loop;
  const auto uiThread = std::this_thread::get_id();
  // Written by the thread that runs the read and looked at only after the result is complete.
  std::thread::id askedOn;
  auto access = answering(L"desk.example", L"Windows 10 Pro", 22621);
  // This captures locals by reference, so the query must finish before the test returns.
  access.computerName = [&] {
    askedOn = std::this_thread::get_id();
    return std::wstring(L"desk.example");
  };
  WindowsDeviceInfoSource source(access);
  auto result = source.query();
  // The loop has not run since the query began, so even a very fast read cannot have completed the
  // result yet.
  EXPECT_FALSE(result.isComplete()) << "the answer arrives in a later turn of the loop";
  waitFor(loop, result);
  ASSERT_TRUE(result.isComplete());
  ASSERT_FALSE(result.failed());
  EXPECT_EQ(result.peek(), (DeviceInfo{"desk.example", "Windows 11 Pro"}));
  EXPECT_NE(askedOn, uiThread);
}

// The exception is thrown on the other thread, yet must reach the caller as a failed result with
// its text unchanged.
TEST(WindowsDeviceInfoSource, AFailedReadFailsTheQueryWithItsMessage) {
  runtime::TestLoop loop;
  auto access = answering(L"desk", L"Windows 10 Pro", 19045);
  access.buildNumber = []() -> std::uint32_t { throw Error("The system has no RtlGetVersion"); };
  WindowsDeviceInfoSource source(access);
  auto result = source.query();
  waitFor(loop, result);
  ASSERT_TRUE(result.failed());
  EXPECT_EQ(textForm(result.error()), "The system has no RtlGetVersion");
}

// What this system (Wine in the test run) reports through the real calls.
TEST(WindowsDeviceInfoSource, TheSystemsOwnAnswer) {
  const auto name = dnsFullyQualifiedComputerName();
  EXPECT_FALSE(name.empty());
  const auto product = readRegistryProductName();
  // Asserted, since the next check dereferences the value.
  ASSERT_TRUE(product.has_value());
  EXPECT_THAT(*product, ::testing::HasSubstr(L"Windows"));
  const auto build = rtlBuildNumber();
  EXPECT_GT(build, 0u);

  runtime::TestLoop loop;
  WindowsDeviceInfoSource source;
  auto result = source.query();
  waitFor(loop, result);
  ASSERT_TRUE(result.isComplete());
  ASSERT_FALSE(result.failed()) << textForm(result.error());
  EXPECT_FALSE(result.peek().computerName.empty());
  EXPECT_EQ(result.peek(), readDeviceInfo(SystemInfoAccess::system()));
  // The expectation follows the machine's build: from 22000 the name must contain 11, below that
  // only "Windows" is required.
  EXPECT_THAT(result.peek().productName, HasSubstr(build >= 22000 ? "11" : "Windows"));
}

}  // namespace
}  // namespace qv::platform::windows_platform
