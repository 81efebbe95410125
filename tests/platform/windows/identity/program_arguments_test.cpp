/*
 * Checks how the command line is decoded into one of three outcomes: run the shell, stamp a
 * shortcut, or refuse with a message. Decoding only returns a value, so the tests inspect which
 * alternative the variant holds.
 */
#include "platform/windows/identity/program_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::platform::windows_platform {
namespace {

TEST(ProgramArguments, NoArgumentRunsTheShell) {
  EXPECT_TRUE(std::holds_alternative<RunShell>(decodeProgramArguments({})));
}

TEST(ProgramArguments, StampShortcutTakesExactlyOnePath) {
  const auto command =
      decodeProgramArguments({L"--stamp-shortcut", L"C:\\Start Menu\\Programs\\Quorvane.lnk"});
  // Asserted, because std::get on another alternative would throw.
  ASSERT_TRUE(std::holds_alternative<StampShortcut>(command));
  EXPECT_EQ(std::get<StampShortcut>(command).path, L"C:\\Start Menu\\Programs\\Quorvane.lnk");
}

// The option must match exactly, including case and dashes, and takes its path as a separate
// argument, not after "=". Quoted arguments are made fit for one line: a newline becomes "?", and
// 200 letters are cut to 80 followed by "...".
TEST(ProgramArguments, AnythingElseIsRefusedWithAMessage) {
  struct Case {
    std::vector<std::wstring> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{L"--stamp-shortcut"}, "needs the shortcut's path"},
      {{L"--stamp-shortcut", L""}, "needs the shortcut's path"},
      {{L"--stamp-shortcut", L"a.lnk", L"b.lnk"}, "unexpected argument 'b.lnk' after the path"},
      {{L"--stamp-shortcut=a.lnk"}, "unknown argument '--stamp-shortcut=a.lnk'"},
      {{L"--STAMP-SHORTCUT", L"a.lnk"}, "unknown argument '--STAMP-SHORTCUT'"},
      {{L"/stamp-shortcut", L"a.lnk"}, "unknown argument '/stamp-shortcut'"},
      {{L"C:\\file.txt"}, "unknown argument 'C:\\file.txt'"},
      {{L""}, "unknown argument ''"},
      // A control character cannot start a forged line of its own.
      {{L"x\nquorvane: done"}, "unknown argument 'x?quorvane: done'"},
      {{std::wstring(200, L'a')}, "unknown argument '" + std::string(80, 'a') + "...'"},
  };
  for (const auto& c : cases) {
    const auto command = decodeProgramArguments(c.arguments);
    ASSERT_TRUE(std::holds_alternative<RefusedArguments>(command)) << c.message;
    const auto& message = std::get<RefusedArguments>(command).message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // Besides its own reason, each refusal must show the usage.
    EXPECT_NE(message.find("--stamp-shortcut PATH"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace qv::platform::windows_platform
