/*
 * Tests the preference store kept in one file, from the first opening to writers killed at work. A
 * factory opens the file through openNow, which throws on a bad file, or through open, whose
 * result carries the error instead. The store answers reads from memory and writes changes to the
 * file, so the tests check persistence from outside: through the file's bytes and permission bits,
 * a newly opened store or a child process. Forked children leave through _exit, so they neither
 * run the parent's cleanup nor go on with the remaining tests.
 */
#include "platform/linux/file_preference_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/linux/preference_file.h"
#include "temp_folder.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::platform::linux_platform {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeRaw(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// True only if the write completed within the call, did not fail and reported success. The order
// matters: peek is reached only for a completed result without an error.
bool setNow(PreferenceStore& store, const std::string& key, std::string value) {
  auto result = store.setString(key, std::move(value));
  return result.isComplete() && !result.failed() && result.peek();
}

int countFiles(const std::filesystem::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(FilePreferenceStore, AMissingFileIsAnEmptyStoreAndTheFirstWriteCreatesFolderAndFile) {
  TempFolder temp;
  // Neither data nor quorvane exists yet, so the first write has to create two levels of folders.
  const auto folder = temp / "data" / "quorvane";
  const auto file = folder / "preferences.qvp";
  auto store = FilePreferenceStoreFactory(file).openNow();
  EXPECT_EQ(store->get("k"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file)) << "opening alone writes nothing";
  EXPECT_TRUE(setNow(*store, "k", "v"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(countFiles(folder), 1) << "no temporary file is left behind";
}

TEST(FilePreferenceStore, OpenWorksThroughTheLoop) {
  runtime::TestLoop loop;
  TempFolder temp;
  FilePreferenceStoreFactory factory(temp / "p");
  auto opened = factory.open();
  loop.runUntilIdle();
  ASSERT_FALSE(opened.failed());
  EXPECT_NE(opened.peek(), nullptr);
}

TEST(FilePreferenceStore, ValuesPersistIntoANewProcess) {
  TempFolder temp;
  const auto file = temp / "preferences.qvp";
  // After the fork the two processes share no ordinary memory, so the parent can see the child's
  // values only through the file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = FilePreferenceStoreFactory(file).openNow();
    // The exit code carries the outcome, because a test failure recorded in the child would not
    // reach the parent's report.
    const bool ok = setNow(*store, "velmora_native_device_id", "abc") &&
                    store->set("flag", true).peek() && setNow(*store, "other", "x");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto store = FilePreferenceStoreFactory(file).openNow();
  EXPECT_EQ(store->getString("velmora_native_device_id"), "abc");
  EXPECT_EQ(store->get("flag"), PreferenceValue(true));
  EXPECT_EQ(store->getString("other"), "x");
}

TEST(FilePreferenceStore, AWriteUpdatesMemoryAtOnceAndAnotherStoreSeesItOnlyAfterReopening) {
  TempFolder temp;
  const auto file = temp / "p";
  FilePreferenceStoreFactory factory(file);
  auto first = factory.openNow();
  auto second = factory.openNow();
  // Both stores were opened before this write. The result is kept and looked at last, so the
  // checks in between show that memory and file are already up to date when setString returns.
  auto write = first->setString("k", "1");
  EXPECT_EQ(first->getString("k"), "1");
  EXPECT_EQ(second->getString("k"), std::nullopt) << "values are read once, at opening";
  EXPECT_EQ(factory.openNow()->getString("k"), "1");
  EXPECT_TRUE(write.peek());
}

TEST(FilePreferenceStore, AFileThatCannotBeReadOrDecodedIsRefusedAndLeftAsItWas) {
  const auto valid = encodePreferences({{"k", std::string("v")}});
  // One byte less still leaves enough for the checksum test, so this case fails there, while the
  // empty file fails on its length.
  std::string truncated(valid.begin(), valid.end() - 1);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"garbage", "hello, world, how are you", "checksum mismatch"},
      {"empty file", "", "file too short"},
      {"truncated", truncated, "checksum mismatch"},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const auto file = temp / "preferences.qvp";
    writeRaw(file, c.bytes);
    FilePreferenceStoreFactory factory(file);
    try {
      factory.openNow();
      ADD_FAILURE() << c.name << " was opened";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "The preferences file \"" + file.string() + "\" cannot be read: " + c.reason)
          << c.name;
    }
    // The same file through open: the error arrives in the result instead of being thrown, and it
    // is there without the loop having run.
    runtime::TestLoop loop;
    auto opened = factory.open();
    ASSERT_TRUE(opened.failed());
    EXPECT_THAT(textForm(opened.error()), HasSubstr(file.string()));
    EXPECT_EQ(contents(file), c.bytes) << c.name << ": the file is never written over";
  }
}

TEST(FilePreferenceStore, APathThatIsNotAFileIsRefused) {
  TempFolder temp;
  const auto file = temp / "preferences.qvp";
  // Something exists at the path, so this must not pass for the missing file that opens as an
  // empty store.
  std::filesystem::create_directory(file);
  try {
    FilePreferenceStoreFactory(file).openNow();
    ADD_FAILURE() << "a folder was opened as the store";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr(file.string()));
    EXPECT_THAT(e.what(), HasSubstr("Is a directory"));
  }
}

TEST(FilePreferenceStore, AFailedWriteKeepsTheValueInMemoryAndReportsFalse) {
  TempFolder temp;
  const auto file = temp / "gone" / "preferences.qvp";
  auto store = FilePreferenceStoreFactory(file).openNow();
  // This has to come after opening. At that point gone did not exist and the store opened empty;
  // now a regular file has taken the name, so the folder cannot be created and the write fails,
  // even for root.
  writeRaw(temp / "gone", "a file where the folder should be");
  auto write = store->setString("k", "v");
  ASSERT_TRUE(write.isComplete());
  // A failed write is reported as a completed result holding false.
  EXPECT_FALSE(write.peek());
  EXPECT_EQ(store->getString("k"), "v");
}

// A child counts up in the store and acknowledges every completed write on a pipe; it is
// killed at a random moment. The file must always open, holding the last acknowledged
// value or the one whose write was under way. The folder is in memory where the system
// has one: a kill tests the process's steps, not the disk's, and many more writes then fit
// into the same time.
TEST(FilePreferenceStore,
     AWriterKilledAtRandomPointsNeverDamagesTheFileNorLosesAnAcknowledgedValue) {
  const std::filesystem::path shm = "/dev/shm";
  TempFolder temp(std::filesystem::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0
                      ? shm
                      : std::filesystem::temp_directory_path());
  const auto file = temp / "preferences.qvp";
  // Every child starts from the stored number, so the file must hold one before the first round.
  ASSERT_TRUE(setNow(*FilePreferenceStoreFactory(file).openNow(), "n", "0"));

  // The fixed seed repeats the same delays, though where a kill lands in the writer still depends
  // on scheduling.
  std::mt19937 random(20240611);
  long expected = 0;
  int killedMidway = 0;
  for (int round = 0; round < 200; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      // No exception may leave the child's branch, or the child would carry on inside the test
      // runner. Codes 2, 3 and 4 tell an exception, a failed store write and a failed
      // acknowledgement apart in the status.
      try {
        auto store = FilePreferenceStoreFactory(file).openNow();
        long n = std::stol(store->getString("n").value());
        for (;;) {
          ++n;
          if (!setNow(*store, "n", std::to_string(n))) ::_exit(3);
          // Sent only after setNow has succeeded, so a number in the pipe is one the store has
          // reported as written. A write this small is atomic on a pipe, so a kill leaves no
          // partial number.
          if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(4);
        }
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(pipeFds[1]);
    // Kill once the writer is under way, at a random moment of its loop.
    long acknowledged = expected;
    // Blocks until the first acknowledgement. As the parent has closed its write end, a child that
    // dies early gives end of file here rather than an endless wait.
    ASSERT_EQ(::read(pipeFds[0], &acknowledged, sizeof acknowledged), sizeof acknowledged);
    ::usleep(random() % 1500);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    // Numbers sent before the kill stay readable after the child is gone. The loop keeps the last
    // one and ends at end of file, since no write end is open any more.
    for (long n = 0; ::read(pipeFds[0], &n, sizeof n) == sizeof n;) acknowledged = n;
    ::close(pipeFds[0]);

    std::shared_ptr<PreferenceStore> store;
    ASSERT_NO_THROW(store = FilePreferenceStoreFactory(file).openNow()) << "round " << round;
    const long stored = std::stol(store->getString("n").value());
    // If the child acknowledged 7 and was killed after storing 8 but before sending it, stored is
    // 8 and acknowledged is 7, which counts as killed midway. A 6 would be a lost value, and a 9
    // cannot come from a writer that acknowledges each step.
    ASSERT_TRUE(stored == acknowledged || stored == acknowledged + 1)
        << "round " << round << ": stored " << stored << ", acknowledged " << acknowledged;
    if (stored == acknowledged + 1) ++killedMidway;
    expected = stored;
  }
  // Each round waits for at least one acknowledgement above the previous stored value, so 200
  // rounds from 0 reach at least 200.
  EXPECT_GE(expected, 200) << "the writers made progress";
  EXPECT_GT(killedMidway, 0) << "some kills fell between a write and its acknowledgement";
  RecordProperty("killed_between_write_and_acknowledgement", killedMidway);
}

}  // namespace
}  // namespace qv::platform::linux_platform
