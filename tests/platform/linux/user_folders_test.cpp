/*
 * Checks how the home folder is chosen and how a private folder is made, tightened or refused,
 * using the real file system and password database. Folder tests work inside a temporary folder;
 * modeOf() reads back the permission bits, and refusal() turns a thrown Error into text that can
 * be matched.
 */
#include "platform/linux/user_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_folder.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

using ::testing::HasSubstr;

mode_t modeOf(const std::filesystem::path& path) {
  // The mask drops the file type bits, so a folder with mode 0700 compares equal to 0700.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Only Error becomes text; another exception type escapes and fails the test.
std::string refusal(const std::filesystem::path& folder) {
  try {
    ensurePrivateFolder(folder);
  } catch (const Error& e) {
    return e.what();
  }
  return "accepted";
}

TEST(HomeFolder, AnAbsoluteHomeVariableElseThePasswordDatabaseNeverATemporaryFolder) {
  EXPECT_EQ(homeFolder("/home/u"), "/home/u");
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // Null stands for an unset variable; empty and relative values must fall back in the same way.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    EXPECT_EQ(homeFolder(unusable), entry->pw_dir) << (unusable ? unusable : "unset");
  }
}

TEST(PrivateFolder, MissingFoldersAreMadeForTheUserAlone) {
  testing::TempFolder temp;
  const auto deep = temp / "data" / "quorvane" / "engine-profile";
  ensurePrivateFolder(deep);
  // The folders on the way are checked as well as the last one, since each is newly made.
  for (const auto& made : {temp / "data", temp / "data" / "quorvane", deep}) {
    EXPECT_EQ(modeOf(made), 0700u) << made;
  }
  ensurePrivateFolder(deep);  // again: nothing to do
  EXPECT_EQ(modeOf(deep), 0700u);
}

TEST(PrivateFolder, AFolderOthersMayReadIsTightenedOneOthersMayWriteIsRefused) {
  testing::TempFolder temp;
  const auto readable = temp / "readable";
  // The umask may narrow the mode at creation, so chmod then sets the exact bits the case needs.
  std::filesystem::create_directory(readable);
  ::chmod(readable.c_str(), 0755);
  ensurePrivateFolder(readable);
  EXPECT_EQ(modeOf(readable), 0700u);

  // Write permission for group and others, for the group alone (0770), and for others alone
  // (0703).
  for (mode_t writable : {0777u, 0770u, 0703u}) {
    const auto folder = temp / ("writable-" + std::to_string(writable));
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), writable);
    EXPECT_THAT(refusal(folder), HasSubstr("may be written by other users")) << writable;
    EXPECT_EQ(modeOf(folder), writable) << "a refused folder is left as it was";
  }
}

TEST(PrivateFolder, WhatIsNotTheUsersOwnFolderIsRefused) {
  testing::TempFolder temp;
  const auto file = temp / "file";
  std::ofstream(file) << "x";
  EXPECT_THAT(refusal(file), HasSubstr("is not a folder"));
  // The parent here is a regular file, so no folder can be created below it.
  EXPECT_THAT(refusal(file / "below"), HasSubstr("cannot be made"));
  EXPECT_THAT(refusal("relative/folder"), HasSubstr("is not an absolute path"));
  // The checks above have run by this point; only the ownership check needs root for chown.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user here";
  // Mode 0700 satisfies the permission rule, which leaves the owner as the only ground for
  // refusal.
  const auto foreign = temp / "foreign";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0700);
  ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
  EXPECT_THAT(refusal(foreign), HasSubstr("belongs to another user (4242)"));
}

}  // namespace
}  // namespace qv::platform::linux_platform
