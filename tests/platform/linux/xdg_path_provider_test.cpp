/*
 * Checks which folder is chosen for user data, feeding the provider a made-up environment through
 * a lookup function instead of changing the process's real variables.
 */
#include "platform/linux/xdg_path_provider.h"

#include <gtest/gtest.h>

#include <map>

#include "toolkit/runtime/errors.h"

namespace qv::platform::linux_platform {
namespace {

// The lambda owns the map, so the pointers it returns are valid only while the callable lives. A
// name not in the map gives null, as getenv does, while an empty value gives a pointer to empty
// text.
XdgPathProvider::Environment environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

// An empty or relative XDG_DATA_HOME counts as unset, so the folder below HOME is expected.
TEST(XdgPathProvider, DataHomeThenHomeFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* expected;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data/quorvane"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/quorvane"},
      {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/u"}}, "/home/u/.local/share/quorvane"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/quorvane"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XdgPathProvider(environment(c.env)).userDataFolder(), c.expected);
  }
}

// The result depends on the account running the test, so only its ending and absoluteness can be
// checked.
TEST(XdgPathProvider, WithoutHomeVariableTheUsersHomeFolderIsUsed) {
  const auto folder = XdgPathProvider(environment({})).userDataFolder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(folder.string().ends_with("/.local/share/quorvane")) << folder;
}

}  // namespace
}  // namespace qv::platform::linux_platform
