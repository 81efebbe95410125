/*
 * Checks how a device identifier is built from random bytes and how getOrCreate finds a stored one
 * or makes and stores a new one. The call returns a pending result, so a test has to run the loop
 * before it reads the outcome. ServicesScope supplies the fake services: a test prepares its disk
 * or its preferences first, then calls, and afterwards looks at the stored values and at the
 * counts of openings and writes. The test of reuse installs services of its own around a real file
 * instead.
 */
#include "shell/utils/native_device_id.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>

#include "platform/preferences/file_preference_store.h"
#include "services_scope.h"
#include "support/system_platform.h"
#include "support/temp_folder.h"
#include "support/unhandled_errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::shell {
namespace {

using ::testing::HasSubstr;

const std::string kKey(NativeDeviceId::kPreferenceKey);

// Lower case only, with 4 as the version digit and 8, 9, a or b as the variant digit. regex_match
// has to cover the whole text, so extra characters at either end fail.
bool isCanonicalV4(const std::string& id) {
  static const std::regex form(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(id, form);
}

// Runs the loop until nothing is left to do, then returns the value as a copy, so it stays valid
// after the temporary pending that callers pass in is gone.
template <class T>
T settled(runtime::TestLoop& loop, const runtime::Pending<T>& pending) {
  loop.runUntilIdle();
  EXPECT_TRUE(pending.isComplete());
  return pending.peek();
}

// Only byte 6 and byte 8 change. The upper half of byte 6 becomes 4, so 0x66 turns into 46 and
// 0xFF into 4f. The top two bits of byte 8 become 10, so 0x00 turns into 80 and 0xFF into bf,
// while 0x88 already has them and stays.
TEST(NativeDeviceId, UuidFromRandomBytesSetsVersionAndVariant) {
  struct Case {
    std::array<std::uint8_t, 16> bytes;
    const char* expected;
  } cases[] = {
      {{}, "00000000-0000-4000-8000-000000000000"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF},
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,
        0xFF},
       "00112233-4455-4677-8899-aabbccddeeff"},
  };
  for (const auto& c : cases) EXPECT_EQ(NativeDeviceId::uuidFromRandomBytes(c.bytes), c.expected);
}

TEST(NativeDeviceId, NewUuidsFromTheSystemSourceAreCanonicalAndDistinct) {
  testing::SystemRandom random;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto id = NativeDeviceId::newUuid(random);
    EXPECT_TRUE(isCanonicalV4(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(NativeDeviceId, AFreshStoreGetsANewIdentifierThatIsStored) {
  runtime::TestLoop loop;
  ServicesScope scope;
  const auto& id = settled(loop, NativeDeviceId::getOrCreate());
  // The bytes count up from 00 to 0f; 06 becomes 46 for the version and 08 becomes 88 for the
  // variant.
  EXPECT_EQ(id, "00010203-0405-4607-8809-0a0b0c0d0e0f");  // the fake's first 16 bytes
  EXPECT_EQ(scope.disk->values.at(kKey), platform::PreferenceValue(id));
}

// Text that is not empty is returned exactly as stored, neither checked for the UUID form nor
// trimmed, because a changed identifier would make the same device look like a new one. Empty text
// counts as no identifier and is overwritten.
TEST(NativeDeviceId, StoredValues) {
  struct Case {
    const char* name;
    std::string stored;
    bool kept;
  } cases[] = {
      {"an identifier", "5b1f0a2e-1c3d-4e5f-8a9b-0c1d2e3f4a5b", true},
      {"any other text", "not a uuid at all", true},
      {"blanks", "   ", true},
      {"surrounding blanks", " id ", true},
      {"empty text", "", false},
  };
  for (const auto& c : cases) {
    runtime::TestLoop loop;
    ServicesScope scope;
    scope.disk->values[kKey] = c.stored;
    const auto& id = settled(loop, NativeDeviceId::getOrCreate());
    if (c.kept) {
      EXPECT_EQ(id, c.stored) << c.name;
      EXPECT_EQ(scope.disk->writes, 0) << c.name;
    } else {
      EXPECT_TRUE(isCanonicalV4(id)) << c.name;
      EXPECT_EQ(scope.disk->values.at(kKey), platform::PreferenceValue(id)) << c.name;
    }
  }
}

TEST(NativeDeviceId, TwoCloseCallsGiveOneIdentifierFromOneOpening) {
  runtime::TestLoop loop;
  ServicesScope scope;
  auto first = NativeDeviceId::getOrCreate();
  // Called before the loop has run, so the first call is still under way and the second has to
  // join it. Two separate runs could each create and store an identifier.
  auto second = NativeDeviceId::getOrCreate();
  loop.runUntilIdle();
  EXPECT_EQ(first.peek(), second.peek());
  EXPECT_EQ(scope.preferences()->opens, 1);
  EXPECT_EQ(scope.disk->writes, 1);
}

TEST(NativeDeviceId, AnotherTypeUnderTheKeyFailsWithAMessage) {
  runtime::TestLoop loop;
  ServicesScope scope;
  // A value of another type does not count as missing: the call fails, and the message names the
  // key and the type found.
  scope.disk->values[kKey] = std::int64_t{42};
  auto id = NativeDeviceId::getOrCreate();
  loop.runUntilIdle();
  ASSERT_TRUE(id.failed());
  EXPECT_EQ(textForm(id.error()),
            "The preference \"velmora_native_device_id\" holds an integer, not text");
}

TEST(NativeDeviceId, AStoreThatCannotBeOpenedFailsWithItsErrorAndIsOpenedAnewLater) {
  runtime::TestLoop loop;
  ServicesScope scope;
  scope.preferences()->openError = "The preferences file \"p\" cannot be read: checksum mismatch";
  auto failed = NativeDeviceId::getOrCreate();
  loop.runUntilIdle();
  ASSERT_TRUE(failed.failed());
  EXPECT_EQ(textForm(failed.error()), *scope.preferences()->openError);
  // The same services stay installed, so the second call succeeds only if the earlier failure was
  // not kept as the result.
  scope.preferences()->openError.reset();
  auto later = NativeDeviceId::getOrCreate();
  loop.runUntilIdle();
  ASSERT_FALSE(later.failed());
  EXPECT_TRUE(isCanonicalV4(later.peek()));
}

TEST(NativeDeviceId, AnUnwritableStoreStillGivesOneIdentifierForThisProcess) {
  runtime::TestLoop loop;
  testing::UnhandledErrors unhandled;
  ServicesScope scope;
  // The identifier cannot be stored, yet the second call must return the same one although the
  // disk stays empty, so it has to be held in memory.
  scope.disk->writable = false;
  const auto first = settled(loop, NativeDeviceId::getOrCreate());
  const auto second = settled(loop, NativeDeviceId::getOrCreate());
  EXPECT_TRUE(isCanonicalV4(first));
  EXPECT_EQ(second, first);
  EXPECT_TRUE(scope.disk->values.empty());
  EXPECT_TRUE(unhandled.texts().empty()) << "the failed write is not reported";
}

TEST(NativeDeviceId, TheIdentifierIsReusedByANewStoreOnTheSameFile) {
  runtime::TestLoop loop;
  testing::TempFolder temp;
  const auto file = temp / "quorvane" / platform::kPreferencesFileName;
  // One run stands for one start of the program: new services and a new store on the same file.
  // The second run can agree with the first only through what was kept between them.
  auto run = [&] {
    platform::Services services;
    services.setPreferenceStoreFactory(
        std::make_unique<platform::FilePreferenceStoreFactory>(file, testing::systemFileAccess()));
    services.setSecureRandom(testing::systemRandom());
    ShellServices::install(&services);
    auto id = NativeDeviceId::getOrCreate();
    loop.runUntilIdle();
    // install was given a pointer to a local object, so it is taken back before that object is
    // destroyed at the end of the lambda.
    ShellServices::install(nullptr);
    return id.peek();
  };
  const auto first = run();
  EXPECT_TRUE(isCanonicalV4(first));
  EXPECT_EQ(run(), first);
}

TEST(NativeDeviceId, WithoutServicesTheCallFails) {
  runtime::TestLoop loop;
  ShellServices::install(nullptr);
  // The call itself returns normally; the missing services show up as a failed result.
  auto id = NativeDeviceId::getOrCreate();
  loop.runUntilIdle();
  ASSERT_TRUE(id.failed());
  EXPECT_THAT(textForm(id.error()), HasSubstr("not installed"));
}

}  // namespace
}  // namespace qv::shell
