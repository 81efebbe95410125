/*
 * Checks the list of Linux services: its names and order, that registering all of it succeeds
 * silently, and that an entry whose dependency is absent is reported on the console.
 */
#include "platform/linux/registrations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace qv::platform::linux_platform {
namespace {

using ::testing::ElementsAre;

TEST(LinuxRegistrations, ThreeServicesInStartUpOrderThatRegisterOnThisMachine) {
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

TEST(LinuxRegistrations, ThePreferenceStoreFailsToRegisterWithoutAPathProvider) {
  // Kept in a variable because the span below only refers to its elements.
  const auto list = registrations();
  Services services;
  std::ostringstream console;
  // Only the last entry, the preference store, is passed. It needs the path provider registered
  // before it, which is why the order of the list matters.
  EXPECT_EQ(registerServices(services, std::span(list).last(1), console), 1);
  EXPECT_EQ(console.str(),
            registrationFailureLine("preference store",
                                    "Bad state: the path provider service is not registered") +
                "\n");
}

}  // namespace
}  // namespace qv::platform::linux_platform
