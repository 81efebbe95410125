/*
 * Tests how the Linux host name and the os-release text become a DeviceInfo. Parsing is checked on
 * literal strings; readDeviceInfo then runs with a SystemInfoAccess whose host name and resolver
 * are lambdas and whose release files lie in a temporary folder, so the results do not depend on
 * the machine. The last tests run the same kind of access through LinuxDeviceInfoSource, wait for
 * its result on a TestLoop and check the thread used and the failure path.
 */
#include "platform/linux/device_info_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::platform::linux_platform {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;
using testing::waitFor;

// The key has to match as a whole, so PRETTY_NAMES and XPRETTY_NAME do not count, and the last
// assignment wins. Unquoted values lose trailing blanks and the carriage return, while a missing
// closing quote is tolerated.
TEST(OsRelease, ValuesAreUnquotedAsTheShellWould) {
  struct Case {
    const char* text;
    // nullopt means that no line assigns the key; an empty string means that it is assigned an
    // empty value.
    std::optional<std::string> expected;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
      {"PRETTY_NAME=Arch\n", "Arch"},
      {"PRETTY_NAME=Arch  \r\n", "Arch"},
      {"PRETTY_NAME=\"say \\\"hi\\\" \\\\ \\$HOME \\`x\\`\"", "say \"hi\" \\ $HOME `x`"},
      {"PRETTY_NAME=\"a\\nb\"", "a\\nb"},  // only the shell's four escapes
      {"PRETTY_NAME=\"\"\n", ""},
      {"PRETTY_NAME=\"unterminated", "unterminated"},
      {"NAME=x\n# PRETTY_NAME=\"commented\"\n", std::nullopt},
      {"  PRETTY_NAME=\"indented\"", "indented"},
      {"PRETTY_NAMES=x\nXPRETTY_NAME=y\n", std::nullopt},
      {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
      {"PRETTY_NAME=\"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(osReleaseValue(c.text, "PRETTY_NAME"), c.expected) << c.text;
  }
}

class ReadDeviceInfo : public ::testing::Test {
 protected:
  SystemInfoAccess access(std::vector<std::filesystem::path> files) {
    // The resolver notes the name it is given in the fixture's asked member. It captures this, so
    // the returned access must not outlive the fixture.
    return SystemInfoAccess{[] { return std::string("box"); },
                            [this](const std::string& host) {
                              asked = host;
                              return std::string("box.lan.example");
                            },
                            std::move(files)};
  }
  void write(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on file before a
    // reader opens it.
    std::ofstream(path, std::ios::binary) << text;
  }
  TempFolder temp;
  std::string asked;
};

TEST_F(ReadDeviceInfo, CanonicalNameOfTheHostNameAndPrettyName) {
  write(temp / "etc", "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  // A different name in the second file would show up if the reader went on past the first.
  write(temp / "lib", "PRETTY_NAME=\"other\"\n");
  const auto info = readDeviceInfo(access({temp / "etc", temp / "lib"}));
  EXPECT_EQ(asked, "box");
  EXPECT_EQ(info, (DeviceInfo{"box.lan.example", "Debian GNU/Linux 12 (bookworm)"}));
}

TEST_F(ReadDeviceInfo, TheFallbackFileIsReadOnlyWhenTheFirstDoesNotExist) {
  write(temp / "lib", "PRETTY_NAME=\"from lib\"\n");
  EXPECT_EQ(readDeviceInfo(access({temp / "etc", temp / "lib"})).productName, "from lib");
}

TEST_F(ReadDeviceInfo, AReleaseFileWithoutPrettyNameGivesAnEmptyProductName) {
  write(temp / "etc", "NAME=Debian\n");
  // A missing key is not an error here: nullopt from the parser's point of view ends up as an
  // empty product name.
  EXPECT_EQ(readDeviceInfo(access({temp / "etc"})).productName, "");
}

TEST_F(ReadDeviceInfo, UnreadableSystemInformationFailsTheWholeQuery) {
  // A folder exists but cannot be read as a file, even by root, so it stands for an unreadable
  // first file without relying on permission bits.
  std::filesystem::create_directory(temp / "dir");
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> files;
    // Each fragment starts with the end of the quoted path, so it also pins which file is named:
    // the last one tried when both are missing, and the first when that one exists but cannot be
    // read.
    const char* error;
  } cases[] = {
      {"neither file exists", {temp / "etc", temp / "lib"}, "lib\": No such file or directory"},
      {"the first is unreadable", {temp / "dir", temp / "lib"}, "dir\": Is a directory"},
  };
  for (const auto& c : cases) {
    try {
      readDeviceInfo(access(c.files));
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("Cannot read the operating system release file"));
      EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.name;
    }
  }
}

TEST_F(ReadDeviceInfo, NoCanonicalNameGivesAnEmptyComputerName) {
  write(temp / "etc", "PRETTY_NAME=x\n");
  auto a = access({temp / "etc"});
  a.canonicalName = [](const std::string&) { return std::string(); };
  EXPECT_EQ(readDeviceInfo(a), (DeviceInfo{"", "x"}));
}

TEST(CanonicalHostName, AnEmptyHostNameHasNoCanonicalName) {
  EXPECT_EQ(canonicalHostName(""), "");
}

TEST(KernelHostName, IsNotEmpty) {
  EXPECT_FALSE(kernelHostName().empty());
}

TEST(LinuxDeviceInfoSource, QueriesOffTheUiThreadAndCompletesOnIt) {
  runtime::TestLoop loop;
  TempFolder temp;
  std::ofstream(temp / "etc") << "PRETTY_NAME=\"Test OS\"\n";
  const auto uiThread = std::this_thread::get_id();
  // The resolver writes this by reference, so it has to outlive the query; it is read only after
  // the result has completed.
  std::thread::id resolvedOn;
  LinuxDeviceInfoSource source(SystemInfoAccess{[] { return std::string("box"); },
                                                [&](const std::string&) {
                                                  resolvedOn = std::this_thread::get_id();
                                                  return std::string("box.example");
                                                },
                                                {temp / "etc"}});
  auto result = source.query();
  waitFor(loop, result);
  ASSERT_TRUE(result.isComplete());
  ASSERT_FALSE(result.failed());
  EXPECT_EQ(result.peek(), (DeviceInfo{"box.example", "Test OS"}));
  // A default-constructed id would differ from uiThread too, but the box.example checked above can
  // only come from the resolver, so the id was set by then.
  EXPECT_NE(resolvedOn, uiThread);
}

TEST(LinuxDeviceInfoSource, AFailedReadFailsTheQuery) {
  runtime::TestLoop loop;
  TempFolder temp;
  LinuxDeviceInfoSource source(SystemInfoAccess{[] { return std::string(); },
                                                [](const std::string&) { return std::string(); },
                                                {temp / "missing"}});
  auto result = source.query();
  waitFor(loop, result);
  ASSERT_TRUE(result.failed());
  // The read error reaches the caller as the result's error, and its text still names the file.
  EXPECT_THAT(textForm(result.error()), HasSubstr("missing"));
}

}  // namespace
}  // namespace qv::platform::linux_platform
