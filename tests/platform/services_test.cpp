/*
 * Checks that service registrations run one by one with failures reported and not passed on, and
 * that Services handles absent services and the shared preference store as its callers expect.
 * Registrations are pairs of a name and a function that fills in a Services object; a log records
 * which ran, and a string stream captures the printed lines. The store tests use fakes that count
 * openings and can be told to fail.
 */
#include "platform/services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/platform_fakes.h"
#include "support/unhandled_errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// getline drops the line break, so text ending in one gives no extra empty line, and empty text
// gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Name and error are copied into the function, but log is held by reference and must outlive the
// registration. The entry is logged before the throw, so a failing registration still shows its
// place in the order.
Registration failing(const std::string& service, const std::string& error,
                     std::vector<std::string>& log) {
  return {service, [service, error, &log](Services&) {
            log.push_back(service);
            throw Error(error);
          }};
}

TEST(RegisterServices, RunsEveryRegistrationInOrderAndPrintsOneLinePerFailure) {
  Services services;
  std::vector<std::string> log;
  const std::vector<Registration> registrations = {
      {"device information",
       [&](Services& s) {
         log.push_back("device information");
         s.setDeviceInfoSource(std::make_unique<testing::FakeDeviceInfoSource>());
       }},
      failing("path provider", "no home folder", log),
      {"preference store", [&](Services&) { log.push_back("preference store"); }},
  };
  std::ostringstream console;
  // The return value counts failures, not registrations: one of the three throws.
  EXPECT_EQ(registerServices(services, registrations, console), 1);
  EXPECT_THAT(log, ElementsAre("device information", "path provider", "preference store"));
  EXPECT_THAT(lines(console.str()),
              ElementsAre(registrationFailureLine("path provider", "no home folder")));
  // A service set before a later registration failed stays available.
  EXPECT_NO_THROW(services.deviceInfoSource());
}

TEST(RegisterServices, AllThreeFailingGiveThreeLinesNamingServiceAndError) {
  Services services;
  std::vector<std::string> log;
  const std::vector<Registration> registrations = {
      failing("device information", "e1", log),
      failing("path provider", "e2", log),
      failing("preference store", "e3", log),
  };
  std::ostringstream console;
  EXPECT_EQ(registerServices(services, registrations, console), 3);
  const auto printed = lines(console.str());
  ASSERT_EQ(printed.size(), 3u);
  const char* names[] = {"device information", "path provider", "preference store"};
  const char* errors[] = {"e1", "e2", "e3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(printed[i], HasSubstr(names[i]));
    // For the first line this looks for ": e1.", which ties the error to its place in the sentence
    // and not just somewhere in the line.
    EXPECT_THAT(printed[i], HasSubstr(std::string(": ") + errors[i] + "."));
    EXPECT_THAT(printed[i], HasSubstr("may not work as expected"));
    EXPECT_THAT(printed[i], HasSubstr("removed from the application's build"));
  }
}

TEST(RegisterServices, ARegistrationThatDependsOnAFailedOneFailsOnItsOwn) {
  Services services;
  const std::vector<Registration> registrations = {
      {"path provider", [](Services&) { throw Error("no home folder"); }},
      {"preference store", [](Services& s) { s.pathProvider(); }},
  };
  std::ostringstream console;
  EXPECT_EQ(registerServices(services, registrations, console), 2);
  // The second line carries the lookup's own error, not a repeat of the first failure's text.
  EXPECT_THAT(lines(console.str())[1], HasSubstr("path provider service is not registered"));
}

TEST(Services, UnregisteredServicesFailWhereTheyAreUsed) {
  runtime::TestLoop loop;
  Services services;
  EXPECT_THROW(services.deviceInfoSource(), StateError);
  EXPECT_THROW(services.pathProvider(), StateError);
  EXPECT_THROW(services.secureRandom(), StateError);
  // Unlike the three lookups above, this one does not throw: the error arrives in the returned
  // result.
  auto store = services.preferenceStore();
  ASSERT_TRUE(store.failed());
  EXPECT_THAT(textForm(store.error()), HasSubstr("preference store service is not registered"));
}

TEST(Services, PreferenceStoreIsOpenedOnceAndSharedByEveryCaller) {
  runtime::TestLoop loop;
  auto disk = std::make_shared<testing::FakeDisk>();
  auto factory = std::make_unique<testing::FakePreferenceStoreFactory>(disk);
  // Taken before the factory is moved away. Services owns the fake from then on, so the pointer is
  // good only while services lives.
  auto* fake = factory.get();
  Services services;
  services.setPreferenceStoreFactory(std::move(factory));
  // Both callers ask before the loop has run, and must still share one opening and get the same
  // store object.
  auto first = services.preferenceStore();
  auto second = services.preferenceStore();
  loop.runUntilIdle();
  EXPECT_EQ(fake->opens, 1);
  EXPECT_EQ(first.peek(), second.peek());
}

TEST(Services, AFailedOpeningIsTriedAgainByTheNextCaller) {
  runtime::TestLoop loop;
  auto disk = std::make_shared<testing::FakeDisk>();
  auto factory = std::make_unique<testing::FakePreferenceStoreFactory>(disk);
  auto* fake = factory.get();
  // While this is set, the fake's openings fail with this text.
  fake->openError = "The preferences file \"x\" cannot be read: checksum mismatch";
  Services services;
  services.setPreferenceStoreFactory(std::move(factory));
  auto failed = services.preferenceStore();
  // The failure is already there without running the loop.
  ASSERT_TRUE(failed.failed());
  EXPECT_EQ(textForm(failed.error()), *fake->openError);
  fake->openError.reset();
  auto opened = services.preferenceStore();
  loop.runUntilIdle();
  // One failed opening and one successful one: a failure is not kept for later callers, while a
  // success is shared.
  EXPECT_EQ(fake->opens, 2);
  ASSERT_FALSE(opened.failed());
  EXPECT_NE(opened.peek(), nullptr);
}

TEST(PreferenceStore, GetStringRefusesValuesOfOtherTypes) {
  auto disk = std::make_shared<testing::FakeDisk>();
  disk->values = {{"flag", true}, {"count", std::int64_t{3}}, {"ratio", 0.5}, {"name", "x"}};
  testing::FakePreferenceStore store(disk);
  EXPECT_EQ(store.getString("name"), "x");
  // A missing key is an ordinary empty answer; only a value of another type throws.
  EXPECT_EQ(store.getString("missing"), std::nullopt);
  struct Case {
    const char* key;
    const char* type;
  };
  for (const auto& c :
       {Case{"flag", "a bool"}, Case{"count", "an integer"}, Case{"ratio", "a double"}}) {
    try {
      store.getString(c.key);
      // Reached only when getString() did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.key << " was read as text";
    } catch (const TypeError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("The preference \"") + c.key + "\" holds " + c.type + ", not text");
    }
  }
}

}  // namespace
}  // namespace qv::platform
