/*
 * Checks that the user data folder is a Quorvane folder directly below a base path, whether the
 * base is passed in or asked of the system, and that a base which is not absolute is refused at
 * construction.
 */
#include "platform/windows/known_folder_path_provider.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {
namespace {

TEST(KnownFolderPathProvider, TheFolderIsQuorvaneInTheGivenAbsoluteFolder) {
  EXPECT_EQ(KnownFolderPathProvider(L"C:\\Users\\ana\\AppData\\Local").userDataFolder(),
            std::filesystem::path(L"C:\\Users\\ana\\AppData\\Local\\Quorvane"));
  // The last base has a root but no drive, so Windows resolves it against the current drive and
  // std::filesystem does not count it as absolute.
  for (const wchar_t* base : {L"", L"AppData\\Local", L"\\no\\drive"}) {
    EXPECT_THROW(KnownFolderPathProvider{base}, Error) << std::filesystem::path(base).string();
  }
}

TEST(KnownFolderPathProvider, TheSystemGivesTheUsersLocalApplicationDataFolder) {
  const auto folder = KnownFolderPathProvider::fromSystem().userDataFolder();
  EXPECT_TRUE(folder.is_absolute()) << folder.string();
  EXPECT_EQ(folder.filename(), std::filesystem::path(L"Quorvane"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.parent_path())) << folder.string();
  wchar_t expected[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", expected, MAX_PATH), 0u);
  // equivalent() compares the folders on disk, not their text, so another spelling of the same
  // folder still passes.
  EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), expected)) << folder.string();
}

}  // namespace
}  // namespace qv::platform::windows_platform
