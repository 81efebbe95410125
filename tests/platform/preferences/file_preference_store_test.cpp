// The store's rules on this system's real files: built for Linux and for Windows alike.
#include "platform/preferences/file_preference_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/path_text.h"
#include "platform/preferences/preference_file.h"
#include "support/system_platform.h"
#include "support/temp_folder.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::platform {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

FilePreferenceStoreFactory factoryFor(const std::filesystem::path& file) {
  return FilePreferenceStoreFactory(file, testing::systemFileAccess());
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeRaw(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool setNow(PreferenceStore& store, const std::string& key, PreferenceValue value) {
  auto result = store.set(key, std::move(value));
  return result.isComplete() && !result.failed() && result.peek();
}

int countFiles(const std::filesystem::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(FilePreferenceStore, AMissingFileIsAnEmptyStoreAndTheFirstWriteCreatesFolderAndFile) {
  TempFolder temp;
  const auto folder = temp / "data" / "quorvane";
  const auto file = folder / kPreferencesFileName;
  auto store = factoryFor(file).openNow();
  EXPECT_EQ(store->get("k"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file)) << "opening alone writes nothing";
  EXPECT_TRUE(setNow(*store, "k", std::string("v")));
  EXPECT_EQ(factoryFor(file).openNow()->getString("k"), "v");
  EXPECT_EQ(countFiles(folder), 1) << "no temporary file is left behind";
}

TEST(FilePreferenceStore, OpenWorksThroughTheLoop) {
  runtime::TestLoop loop;
  TempFolder temp;
  auto factory = factoryFor(temp / "p");
  auto opened = factory.open();
  loop.runUntilIdle();
  ASSERT_FALSE(opened.failed());
  EXPECT_NE(opened.peek(), nullptr);
}

TEST(FilePreferenceStore, ValuesOfEveryTypeAndEveryWriteReachTheFile) {
  TempFolder temp;
  const auto file = temp / kPreferencesFileName;
  const PreferenceMap values = {
      {"velmora_native_device_id", std::string("5b1f0a2e-1c3d-4e5f-8a9b-0c1d2e3f4a5b")},
      {"flag", true},
      {"count", std::int64_t{-42}},
      {"ratio", 0.25},
      {"name", std::string("caf\xC3\xA9 \"quoted\"\n")},
  };
  {
    auto store = factoryFor(file).openNow();
    for (const auto& [key, value] : values) ASSERT_TRUE(setNow(*store, key, value)) << key;
  }
  auto reopened = factoryFor(file).openNow();
  for (const auto& [key, value] : values) EXPECT_EQ(reopened->get(key), value) << key;
  const auto bytes = contents(file);
  EXPECT_EQ(decodePreferences(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
            values)
      << "the file holds exactly the values, nothing else";
}

TEST(FilePreferenceStore, AWriteUpdatesMemoryAtOnceAndAnotherStoreSeesItOnlyAfterReopening) {
  TempFolder temp;
  auto factory = factoryFor(temp / "p");
  auto first = factory.openNow();
  auto second = factory.openNow();
  auto write = first->setString("k", "1");
  EXPECT_EQ(first->getString("k"), "1");
  EXPECT_EQ(second->getString("k"), std::nullopt) << "values are read once, at opening";
  EXPECT_EQ(factory.openNow()->getString("k"), "1");
  EXPECT_TRUE(write.peek());
}

TEST(FilePreferenceStore, AStoreOutlivesItsFactory) {
  TempFolder temp;
  const auto file = temp / "p";
  std::shared_ptr<PreferenceStore> store;
  {
    auto factory = factoryFor(file);
    store = factory.openNow();
  }
  EXPECT_TRUE(setNow(*store, "k", std::string("v")));
  EXPECT_EQ(factoryFor(file).openNow()->getString("k"), "v");
}

TEST(FilePreferenceStore, AFileThatCannotBeReadOrDecodedIsRefusedAndLeftAsItWas) {
  const auto valid = encodePreferences({{"k", std::string("v")}});
  const std::string truncated(valid.begin(), valid.end() - 1);
  const std::string tooLarge(kMaxPreferenceFileSize + 1, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"garbage", "hello, world, how are you", "checksum mismatch"},
      {"empty file", "", "file too short"},
      {"truncated", truncated, "checksum mismatch"},
      {"too large", tooLarge, "File too large"},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const auto file = temp / kPreferencesFileName;
    writeRaw(file, c.bytes);
    auto factory = factoryFor(file);
    try {
      factory.openNow();
      ADD_FAILURE() << c.name << " was opened";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "The preferences file " + quotedPath(file) + " cannot be read: " + c.reason)
          << c.name;
    }
    runtime::TestLoop loop;
    auto opened = factory.open();
    ASSERT_TRUE(opened.failed());
    EXPECT_THAT(textForm(opened.error()), HasSubstr(pathText(file)));
    EXPECT_TRUE(contents(file) == c.bytes) << c.name << ": the file is never written over";
  }
}

TEST(FilePreferenceStore, APathThatIsNotAFileIsRefused) {
  TempFolder temp;
  const auto file = temp / kPreferencesFileName;
  std::filesystem::create_directory(file);
  try {
    factoryFor(file).openNow();
    ADD_FAILURE() << "a folder was opened as the store";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The preferences file " + quotedPath(file) + " cannot be read: Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST(FilePreferenceStore, AFailedWriteKeepsTheValueInMemoryAndReportsFalse) {
  TempFolder temp;
  const auto file = temp / "gone" / kPreferencesFileName;
  auto store = factoryFor(file).openNow();
  writeRaw(temp / "gone", "a file where the folder should be");
  auto write = store->setString("k", "v");
  ASSERT_TRUE(write.isComplete());
  EXPECT_FALSE(write.peek());
  EXPECT_EQ(store->getString("k"), "v");
  EXPECT_EQ(contents(temp / "gone"), "a file where the folder should be");
}

TEST(FilePreferenceStore, AFactoryWithoutFileAccessIsAMisuse) {
  EXPECT_THROW(FilePreferenceStoreFactory("p", nullptr), StateError);
}

}  // namespace
}  // namespace qv::platform
