/*
 * Runs the Windows registration list against fresh Services objects: the whole list, its last
 * entry alone, and the base services without it. Order matters in the list, because the preference
 * store can only register once the path provider has. The console is a string stream, so the tests
 * can compare the exact failure text, or its absence.
 */
#include "platform/windows/registrations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "platform/preferences/file_preference_store.h"

namespace qv::platform::windows_platform {
namespace {

using ::testing::ElementsAre;

TEST(WindowsRegistrations, ThreeServicesInStartUpOrderThatRegisterOnThisMachine) {
  const auto list = registrations();
  std::vector<std::string> names;
  for (const auto& r : list) names.push_back(r.service);
  EXPECT_THAT(names, ElementsAre("device information", "path provider", "preference store"));

  Services services;
  std::ostringstream console;
  EXPECT_EQ(registerServices(services, list, console), 0) << console.str();
  EXPECT_EQ(console.str(), "");
  EXPECT_NO_THROW(services.deviceInfoSource());
  EXPECT_TRUE(services.pathProvider().userDataFolder().is_absolute());
}

TEST(WindowsRegistrations, ThePreferenceStoreFailsToRegisterWithoutAPathProvider) {
  const auto list = registrations();
  Services services;
  std::ostringstream console;
  // last(1) leaves just the preference store, which the test above pins as the final entry. The
  // span only views list, so list has to outlive the call.
  EXPECT_EQ(registerServices(services, std::span(list).last(1), console), 1);
  EXPECT_EQ(console.str(),
            registrationFailureLine("preference store",
                                    "Bad state: the path provider service is not registered") +
                "\n");
}

TEST(WindowsRegistrations, TheBaseServicesGiveSecureRandomBytes) {
  Services services;
  installBaseServices(services);
  std::array<std::uint8_t, 32> first{}, second{};
  services.secureRandom().fill(first);
  services.secureRandom().fill(second);
  // Both arrays start as zeros, so a fill that wrote nothing would leave them equal and fail here.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace qv::platform::windows_platform
