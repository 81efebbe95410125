#include "platform/linux/posix_file_access.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "platform/preferences/file_preference_store.h"
#include "support/temp_folder.h"

namespace qv::platform::linux_platform {
namespace {

using testing::TempFolder;

FilePreferenceStoreFactory factoryFor(const std::filesystem::path& file) {
  return FilePreferenceStoreFactory(file, std::make_unique<PosixFileAccess>());
}

bool setNow(PreferenceStore& store, const std::string& key, std::string value) {
  auto result = store.setString(key, std::move(value));
  return result.isComplete() && !result.failed() && result.peek();
}

TEST(PosixFileAccess, OnlyTheUserCanReadTheFileAndItsNewFolder) {
  TempFolder temp;
  const auto folder = temp / "data" / "quorvane";
  const auto file = folder / kPreferencesFileName;
  PosixFileAccess().writeAtomically(file, std::vector<std::uint8_t>{1, 2, 3});
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PosixFileAccess, ValuesPersistIntoANewProcess) {
  TempFolder temp;
  const auto file = temp / "preferences.qvp";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = factoryFor(file).openNow();
    const bool ok = setNow(*store, "velmora_native_device_id", "abc") &&
                    store->set("flag", true).peek() && setNow(*store, "other", "x");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto store = factoryFor(file).openNow();
  EXPECT_EQ(store->getString("velmora_native_device_id"), "abc");
  EXPECT_EQ(store->get("flag"), PreferenceValue(true));
  EXPECT_EQ(store->getString("other"), "x");
}

// A child counts up in the store and acknowledges every completed write on a pipe; it is
// killed at a random moment. The file must always open, holding the last acknowledged
// value or the one whose write was under way. The folder is in memory where the system
// has one: a kill tests the process's steps, not the disk's, and many more writes then fit
// into the same time.
TEST(PosixFileAccess, AWriterKilledAtRandomPointsNeverDamagesTheFileNorLosesAnAcknowledgedValue) {
  const std::filesystem::path shm = "/dev/shm";
  TempFolder temp(std::filesystem::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0
                      ? shm
                      : std::filesystem::temp_directory_path());
  const auto file = temp / "preferences.qvp";
  ASSERT_TRUE(setNow(*factoryFor(file).openNow(), "n", "0"));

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
      try {
        auto store = factoryFor(file).openNow();
        long n = std::stol(store->getString("n").value());
        for (;;) {
          ++n;
          if (!setNow(*store, "n", std::to_string(n))) ::_exit(3);
          if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(4);
        }
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(pipeFds[1]);
    // Kill once the writer is under way, at a random moment of its loop.
    long acknowledged = expected;
    ASSERT_EQ(::read(pipeFds[0], &acknowledged, sizeof acknowledged), sizeof acknowledged);
    ::usleep(random() % 1500);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    for (long n = 0; ::read(pipeFds[0], &n, sizeof n) == sizeof n;) acknowledged = n;
    ::close(pipeFds[0]);

    std::shared_ptr<PreferenceStore> store;
    ASSERT_NO_THROW(store = factoryFor(file).openNow()) << "round " << round;
    const long stored = std::stol(store->getString("n").value());
    ASSERT_TRUE(stored == acknowledged || stored == acknowledged + 1)
        << "round " << round << ": stored " << stored << ", acknowledged " << acknowledged;
    if (stored == acknowledged + 1) ++killedMidway;
    expected = stored;
  }
  EXPECT_GE(expected, 200) << "the writers made progress";
  EXPECT_GT(killedMidway, 0) << "some kills fell between a write and its acknowledgement";
  RecordProperty("killed_between_write_and_acknowledgement", killedMidway);
}

}  // namespace
}  // namespace qv::platform::linux_platform
