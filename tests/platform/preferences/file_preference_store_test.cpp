// The store's rules on this system's real files: built for Linux and for Windows alike.
#include "platform/preferences/file_preference_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/path_text.h"
#include "platform/preferences/preference_file.h"
#include "support/system_platform.h"
#include "support/temp_folder.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::platform {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

// Each call builds an independent factory, so a store opened from a new one shows what has reached
// the disk.
FilePreferenceStoreFactory factoryFor(const std::filesystem::path& file) {
  return FilePreferenceStoreFactory(file, testing::systemFileAccess());
}

// Binary mode keeps line endings as they are on Windows. A file that cannot be opened gives empty
// text, just as an empty file does.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Goes around the store and replaces existing contents. The stream is a temporary, so the file is
// closed by the end of the statement and the next step sees all the bytes.
void writeRaw(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Does not wait: the write must already be complete on return. The order of the tests keeps peek()
// from being called on a pending or failed result.
bool setNow(PreferenceStore& store, const std::string& key, PreferenceValue value) {
  auto result = store.set(key, std::move(value));
  return result.isComplete() && !result.failed() && result.peek();
}

// Counts direct entries of every kind, folders included, without going deeper.
int countFiles(const std::filesystem::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(FilePreferenceStore, AMissingFileIsAnEmptyStoreAndTheFirstWriteCreatesFolderAndFile) {
  TempFolder temp;
  // Neither level exists yet, so the first write has to create both.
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
  // The loop exists before open() is called and is run until idle before the result is looked at.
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
  // The text holds UTF-8, quotes and a line break, which a careless text conversion would change;
  // 0.25 is exact in binary, so comparing with equality is sound.
  const PreferenceMap values = {
      {"velmora_native_device_id", std::string("5b1f0a2e-1c3d-4e5f-8a9b-0c1d2e3f4a5b")},
      {"flag", true},
      {"count", std::int64_t{-42}},
      {"ratio", 0.25},
      {"name", std::string("caf\xC3\xA9 \"quoted\"\n")},
  };
  {
    // The first store is gone at the end of this block, so the values read below must come from
    // the file.
    auto store = factoryFor(file).openNow();
    for (const auto& [key, value] : values) ASSERT_TRUE(setNow(*store, key, value)) << key;
  }
  auto reopened = factoryFor(file).openNow();
  for (const auto& [key, value] : values) EXPECT_EQ(reopened->get(key), value) << key;
  // Looking up known keys would not notice an extra entry, so the raw file is decoded and compared
  // as a whole map.
  const auto bytes = contents(file);
  EXPECT_EQ(decodePreferences(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
            values)
      << "the file holds exactly the values, nothing else";
}

// Both stores open while the file is missing. After the write the first answers from memory, the
// second still holds what it read at opening, and a third, opened afterwards, reads the new value
// from the file.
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
    // The factory is destroyed at the end of this block, so the store must itself keep alive
    // whatever its later write needs.
    auto factory = factoryFor(file);
    store = factory.openNow();
  }
  EXPECT_TRUE(setNow(*store, "k", std::string("v")));
  EXPECT_EQ(factoryFor(file).openNow()->getString("k"), "v");
}

// The unhandled-error reports made while it lives.
class CapturedReports {
 public:
  // The handler captures this, so the object must stay where it is while installed. texts is
  // declared before previous_ and therefore already exists when the handler is set.
  CapturedReports()
      : previous_(runtime::setUnhandledErrorHandler(
            [this](std::exception_ptr e) { texts.push_back(textForm(e)); })) {}
  // The body runs before the members are destroyed, so the handler is replaced while texts is
  // still alive. Nested captures must end in reverse order to restore the right handler.
  ~CapturedReports() { runtime::setUnhandledErrorHandler(std::move(previous_)); }
  std::vector<std::string> texts;

 private:
  runtime::UnhandledErrorHandler previous_;
};

TEST(FilePreferenceStore, ADamagedFileIsKeptAsideAndTheStoreStartsAfresh) {
  const auto valid = encodePreferences({{"k", std::string("v")}});
  // With the last byte gone, the final four bytes are no longer the stored checksum but one body
  // byte and three checksum bytes, hence a checksum error and not a length error.
  const std::string truncated(valid.begin(), valid.end() - 1);
  // One byte over the limit, so the reason expected is the size and not the contents.
  const std::string tooLarge(kMaxPreferenceFileSize + 1, 'x');
  // The reason depends on how far reading gets: 25 bytes of garbage are long enough to reach the
  // checksum, while an empty file is not.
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
    auto aside = file;
    aside += ".damaged";
    writeRaw(file, c.bytes);
    // Must be in place before the store is opened, since the report is expected from the opening
    // itself.
    CapturedReports reports;
    runtime::TestLoop loop;
    auto opened = factoryFor(file).open();
    ASSERT_FALSE(opened.failed()) << c.name;
    auto store = opened.peek();
    EXPECT_FALSE(store->getString("k")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
    // With == inside EXPECT_TRUE, a mismatch in the oversized case does not print the whole file.
    EXPECT_TRUE(contents(aside) == c.bytes) << c.name << ": the damaged file is kept whole";
    EXPECT_EQ(reports.texts,
              std::vector<std::string>{"The preferences file " + quotedPath(file) +
                                       " cannot be read: " + c.reason + "; it is kept as " +
                                       quotedPath(aside) + " and the preferences start afresh"})
        << c.name;
    // Moving the damaged file aside has freed the path, so an ordinary write must work again.
    ASSERT_TRUE(setNow(*store, "k", std::string("fresh"))) << c.name;
    EXPECT_EQ(factoryFor(file).openNow()->getString("k"), "fresh") << c.name;
  }
}

TEST(FilePreferenceStore, AnEarlierDamagedFileIsNeverWrittenOver) {
  TempFolder temp;
  const auto file = temp / kPreferencesFileName;
  // The first name is already taken by an older damaged file, so the new one must go to the
  // numbered name and leave the older bytes alone.
  auto first = file;
  first += ".damaged";
  auto second = file;
  second += ".damaged-2";
  writeRaw(first, "kept from before");
  writeRaw(file, "damaged now");
  CapturedReports reports;
  EXPECT_FALSE(factoryFor(file).openNow()->getString("k"));
  EXPECT_EQ(contents(first), "kept from before");
  EXPECT_EQ(contents(second), "damaged now");
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_THAT(reports.texts[0], HasSubstr(quotedPath(second)));
}

TEST(FilePreferenceStore, OldTemporaryFilesOfKilledWritersAreRemovedAndRecentOnesKept) {
  TempFolder temp;
  const auto file = temp / kPreferencesFileName;
  // Builds names beside the preferences file: its own name, the temporary infix, then the tail.
  const auto named = [&](const std::string& tail) {
    auto p = file;
    p += std::string(kTemporaryInfix) + tail;
    return p;
  };
  const auto old = named("old");
  const auto recent = named("recent");
  const auto oldFolder = named("folder");
  // Just as old as the file to be removed, but not named after the preferences file, so its name
  // alone must save it.
  const auto unrelated = temp / "other.tmp-old";
  writeRaw(old, "left by a killed writer");
  writeRaw(recent, "a write in progress elsewhere");
  writeRaw(unrelated, "someone else's");
  std::filesystem::create_directory(oldFolder);
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& p : {old, unrelated}) std::filesystem::last_write_time(p, longAgo);
  // Windows does not let a folder's time be set this way; where it can be, the folder is old.
  std::error_code folderTime;
  // The error_code overload ignores a refusal to set the time; the folder has to survive in either
  // case.
  std::filesystem::last_write_time(oldFolder, longAgo, folderTime);
  // A valid file keeps the damaged-file path out of this test.
  const auto valid = encodePreferences({{"k", std::string("v")}});
  writeRaw(file, std::string(valid.begin(), valid.end()));

  EXPECT_EQ(factoryFor(file).openNow()->getString("k"), "v");
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_TRUE(std::filesystem::exists(recent));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
  EXPECT_TRUE(std::filesystem::is_directory(oldFolder));
}

// A folder at the path is not handled as damage: opening throws, and the folder is neither moved
// aside nor replaced.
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
  // The parent is missing at opening, which gives an empty store. A file then takes the parent's
  // name, so the write cannot create the folder it needs.
  const auto file = temp / "gone" / kPreferencesFileName;
  auto store = factoryFor(file).openNow();
  writeRaw(temp / "gone", "a file where the folder should be");
  auto write = store->setString("k", "v");
  // A failed write still completes at once and yields false instead of carrying an error.
  ASSERT_TRUE(write.isComplete());
  EXPECT_FALSE(write.peek());
  EXPECT_EQ(store->getString("k"), "v");
  EXPECT_EQ(contents(temp / "gone"), "a file where the folder should be");
}

// The constructor itself must throw, before any store is opened.
TEST(FilePreferenceStore, AFactoryWithoutFileAccessIsAMisuse) {
  EXPECT_THROW(FilePreferenceStoreFactory("p", nullptr), StateError);
}

}  // namespace
}  // namespace qv::platform
