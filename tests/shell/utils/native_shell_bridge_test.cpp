/*
 * Checks the script that gives the service's pages the window.__VELMORA_NATIVE__ object, first as
 * text and then by running it. objectJson makes the object, scriptFor wraps it in a test of the
 * page's location, and buildInjectionScript fills in the display name once that is known. For the
 * tests in node, runInNode hands scripts and locations to a harness and returns one JSON value for
 * each location, null where the object was not defined. Those results carry no names, so they are
 * matched to their cases by position.
 */
#include "shell/utils/native_shell_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "services_scope.h"
#include "shell/utils/url_policy.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::shell {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The text is compared as a whole, so a space or a change in member order fails. Quotation marks,
// backslashes and line breaks in a name must be escaped, or they would end the string literal
// early in the script.
TEST(NativeShellBridge, ObjectJsonIsCompactWithMembersInOrder) {
  EXPECT_EQ(
      NativeShellBridge::objectJson("id-1", "Desk PC"),
      R"({"deviceId":"id-1","deviceName":"Desk PC","platform":"windows","isNativeShell":true})");
  EXPECT_EQ(
      NativeShellBridge::objectJson("", "a\"b\\c\n"),
      R"({"deviceId":"","deviceName":"a\"b\\c\n","platform":"windows","isNativeShell":true})");
}

TEST(NativeShellBridge, ScriptKeepsTheWrapperAndAssignmentLinesAroundTheLocationTest) {
  const auto& h = UrlPolicy::homeHost();
  // Written out in full, so that a change to the guard has to be made here on purpose. The return
  // comes before the assignment: on a wrong protocol or host the object is never created.
  const std::string expected =
      "(function () {\n"
      "  var location = window.location;\n"
      "  if (location.protocol !== \"https:\" ||\n"
      "      (location.hostname !== \"" +
      h + "\" &&\n       location.hostname !== \"www." + h +
      "\")) {\n"
      "    return;\n"
      "  }\n"
      "  window.__VELMORA_NATIVE__ = " +
      NativeShellBridge::objectJson("id", "PC") +
      ";\n"
      "})();\n";
  EXPECT_EQ(NativeShellBridge::scriptFor("id", "PC"), expected);
}

TEST(NativeShellBridge, BuildInjectionScriptUsesTheDisplayName) {
  runtime::TestLoop loop;
  ServicesScope scope;
  auto* source = scope.deviceInfo();
  auto script = NativeShellBridge::buildInjectionScript("0f0e-id");
  loop.runUntilIdle();
  // The script needs the device's name, so it stays pending until the source answers.
  EXPECT_FALSE(script.isComplete());
  source->answer({"  studio.lan  ", "Debian"});
  loop.runUntilIdle();
  ASSERT_TRUE(script.isComplete());
  EXPECT_EQ(script.peek(), NativeShellBridge::scriptFor("0f0e-id", "studio.lan"));
}

TEST(NativeShellBridge, BuildInjectionScriptNeverFails) {
  runtime::TestLoop loop;
  ServicesScope scope;
  auto script = NativeShellBridge::buildInjectionScript("id");
  // A failed name query must not cost the page its object: the script is still built, with the
  // fallback name in it.
  scope.deviceInfo()->fail("registry unreadable");
  loop.runUntilIdle();
  ASSERT_TRUE(script.isComplete());
  ASSERT_FALSE(script.failed());
  EXPECT_THAT(script.peek(), HasSubstr(R"("deviceName":"Windows PC")"));
}

// One script with the locations to run it at. An empty prelude means that none is run.
struct NodeRun {
  std::string script;
  std::vector<std::string> locations;
  std::string prelude = {};  // run in each location's context before the script
};

// Runs every script in one node process, each for its locations; one parsed line per
// location, in order.
std::vector<nlohmann::json> runInNode(const std::vector<NodeRun>& runs) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv-bridge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string command = std::string(QV_NODE) + " " + QV_BRIDGE_HARNESS;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto path = folder / (std::to_string(i) + ".js");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // node starts. Binary mode writes the bytes unchanged.
    std::ofstream(path, std::ios::binary) << runs[i].script;
    if (!runs[i].prelude.empty()) {
      const auto preludePath = folder / (std::to_string(i) + "-prelude.js");
      std::ofstream(preludePath, std::ios::binary) << runs[i].prelude;
      // The prelude goes before the script it belongs to, and the script before its locations.
      command += " --prelude " + preludePath.string();
    }
    command += " --script " + path.string();
    // Single quotes keep the shell from acting on characters such as ? and # in a location, so a
    // location must not hold a single quote itself.
    for (const auto& l : runs[i].locations) command += " '" + l + "'";
  }
  std::string output;
  // The output is read to its end before pclose waits for node, which could otherwise block on a
  // full pipe. If the process cannot be started the output stays empty, and the callers' check of
  // the result count fails.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
  }
  // Only after pclose, when node has ended and no longer needs the files.
  std::filesystem::remove_all(folder);
  std::vector<nlohmann::json> lines;
  std::istringstream in(output);
  // A line that is not JSON makes parse throw, which fails the test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Gives text as a list of UTF-16 units, the form in which the tests read device names back from
// the harness. An unpaired surrogate has no valid UTF-8 form, so comparing ordinary strings could
// not show that it arrived intact.
std::vector<int> codeUnits(std::u16string_view text) {
  return {text.begin(), text.end()};
}

class NativeShellBridgeInNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test's body from running.
    if (std::string(QV_NODE).empty()) GTEST_SKIP() << "node is not installed";
  }
};

TEST_F(NativeShellBridgeInNode, TheObjectExistsOnlyOnHttpsDocumentsOfAllowedHosts) {
  const auto& h = UrlPolicy::homeHost();
  struct Case {
    std::string location;
    // True only for https with the home host itself or its www form. A trailing dot, another
    // subdomain, the host as the start of a longer name or the host in the path must all be
    // refused.
    bool defined;
  } cases[] = {
      {"https://" + h + "/", true},
      {"https://www." + h + "/app?x=1#y", true},
      {"http://" + h + ":8080/", false},
      {"http://www." + h + "/", false},
      {"https://" + h + "./", false},
      {"https://sub." + h + "/", false},
      {"https://" + h + ".evil.test/", false},
      {"https://evil.test/", false},
      {"https://evil.test/" + h, false},
      {"ftp://" + h + "/", false},
      {"file:///" + h, false},
      {"about:blank", false},
      {"data:text/html,x", false},
  };
  std::vector<std::string> locations;
  for (const auto& c : cases) locations.push_back(c.location);
  const auto results = runInNode({{NativeShellBridge::scriptFor("id", "PC"), locations}});
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    // A null result means that the script left the object undefined at that location.
    EXPECT_EQ(!results[i].is_null(), cases[i].defined) << cases[i].location;
  }
  ASSERT_FALSE(results[0].is_null());
  EXPECT_EQ(results[0]["keys"],
            nlohmann::json({"deviceId", "deviceName", "platform", "isNativeShell"}));
  EXPECT_EQ(results[0]["platform"], "windows");
  EXPECT_EQ(results[0]["isNativeShell"], true);
}

// A page can change built-ins before the script runs in an existing document; none of that may
// let the object onto a foreign or plain-http document, nor keep it off the service's own.
TEST_F(NativeShellBridgeInNode, TamperedBuiltInsDoNotMoveTheGuard) {
  const auto& h = UrlPolicy::homeHost();
  // Each prelude bends something that a guard might lean on: list search, lower-casing, inherited
  // hostname and protocol values that would pass, or lengths and includes. The guard's plain
  // comparisons of the location's own values must give the same outcome under each of them.
  const std::string preludes[] = {
      "Array.prototype.indexOf = function () { return 0; };",
      "String.prototype.toLowerCase = function () { return '" + h + "'; };",
      "Object.defineProperty(Object.prototype, 'hostname', { get() { return '" + h +
          "'; } });\n"
          "Object.defineProperty(Object.prototype, 'protocol', { get() { return 'https:'; } });",
      "Object.defineProperty(Object.prototype, 'length', { get() { return 0; } });\n"
      "Array.prototype.includes = function () { return true; };",
  };
  const std::vector<std::string> locations = {"https://evil.test/", "http://" + h + "/",
                                              "https://" + h + "/"};
  std::vector<NodeRun> runs;
  for (const auto& p : preludes)
    runs.push_back({NativeShellBridge::scriptFor("id", "PC"), locations, p});
  const auto results = runInNode(runs);
  ASSERT_EQ(results.size(), std::size(preludes) * locations.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Results come prelude by prelude, three locations for each. Result 7, for example, belongs to
    // prelude 7 / 3 = 2 and location 7 % 3 = 1, the plain http page, and must be null.
    const auto& prelude = preludes[i / locations.size()];
    const auto& location = locations[i % locations.size()];
    EXPECT_EQ(results[i].is_null(), location != "https://" + h + "/")
        << prelude << " @ " << location;
  }
}

TEST_F(NativeShellBridgeInNode, HardDeviceNamesReachThePageIntact) {
  struct Case {
    std::string utf8;     // what the encoder is given
    std::u16string page;  // what the page must see
  };
  std::string controls;
  std::u16string controls16;
  // Collects the 32 control characters, NUL included, in both forms. They are appended one at a
  // time because a literal would be cut at the NUL.
  for (char c = 0; c < 0x20; ++c) controls += c, controls16 += char16_t(c);
  // The names go through the encoder, the script file and node's parser. Most must come back
  // unchanged, even text that looks like markup or a template, and a lone surrogate stays a single
  // unit. Only the byte FF, which is not UTF-8, arrives as U+FFFD.
  const Case cases[] = {
      {"Desk \"PC\" \\ 1", u"Desk \"PC\" \\ 1"},
      {controls, controls16},
      {"</script><!-- ${x} `y` '", u"</script><!-- ${x} `y` '"},
      {"caf\xC3\xA9 \xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x98\x80",
       u"caf\u00e9 \u2028\u2029 \U0001F600"},
      {"lone \xED\xA0\xBD high", std::u16string(u"lone ") + char16_t(0xD83D) + u" high"},
      {"\xED\xBF\xBF", std::u16string(1, char16_t(0xDFFF))},
      {"bad \xFF byte", u"bad \uFFFD byte"},
      {"\x7f", u"\x7f"},
  };
  const auto location = "https://" + UrlPolicy::homeHost() + "/";
  std::vector<NodeRun> runs;
  for (const auto& c : cases)
    runs.push_back({NativeShellBridge::scriptFor("id\"\n", c.utf8), {location}});
  const auto results = runInNode(runs);
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    ASSERT_FALSE(results[i].is_null()) << cases[i].utf8;
    EXPECT_EQ(results[i]["deviceName"].get<std::vector<int>>(), codeUnits(cases[i].page))
        << cases[i].utf8;
    // The identifier holds a quotation mark and a line break as well, so both strings are shown to
    // be escaped.
    EXPECT_EQ(results[i]["deviceId"].get<std::vector<int>>(), codeUnits(u"id\"\n"));
  }
}

}  // namespace
}  // namespace qv::shell
