/*
 * Checks the stamping of the program's ID into its Start menu shortcut, in two layers. The path
 * rules work on text alone and return a reason or an empty text. The stamping tests then use real
 * shortcut files in a temporary folder, made and read back through the shell's COM objects, and
 * compare file bytes to show what was or was not written. Those tests need COM initialised on
 * their thread, which the fixture does.
 */
#include "platform/windows/identity/shortcut_identity.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/windows/com_ptr.h"
#include "support/temp_folder.h"

namespace qv::platform::windows_platform {
namespace {

using testing::TempFolder;

// Serves as plain text for the path rules; the folder need not exist.
const std::wstring kPrograms =
    L"C:\\Users\\ana\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";

// The folder comparison ignores case, subfolders are allowed, and the extension may be in
// capitals.
TEST(ShortcutPath, ALnkFileInsideTheProgramsFolderIsAccepted) {
  for (const std::wstring& path : {
           kPrograms + L"\\Quorvane.lnk",
           kPrograms + L"\\Quorvane\\Quorvane.lnk",
           std::wstring(L"c:\\users\\ANA\\appdata\\roaming\\microsoft\\windows\\start menu\\"
                        L"PROGRAMS\\Quorvane.LNK"),
       }) {
    EXPECT_EQ(shortcutPathProblem(path, kPrograms), "") << path.size();
    // A trailing backslash on the folder must not change the answer.
    EXPECT_EQ(shortcutPathProblem(path, kPrograms + L"\\"), "") << path.size();
  }
}

// Each path should be refused for the stated reason, not just refused. The folder name followed by
// "2" shows that a shared prefix is not enough: the match must end at a separator. The row
// starting with "D" is the same folder on another drive, and the row with 1100 letters lies inside
// the folder but breaks the 1024 limit.
TEST(ShortcutPath, EveryOtherPathIsRefusedWithItsReason) {
  struct Case {
    std::wstring path;
    const char* reason;
  };
  const std::wstring p = kPrograms;
  const Case cases[] = {
      {L"", "no shortcut path"},
      {L"Quorvane.lnk", "not an absolute path on a drive"},
      {L"\\Users\\ana\\Quorvane.lnk", "not an absolute path on a drive"},
      {L"\\\\server\\share\\Programs\\Quorvane.lnk", "not an absolute path on a drive"},
      {L"C:Quorvane.lnk", "not an absolute path on a drive"},
      {L"\\\\?\\" + p + L"\\Quorvane.lnk", "does not allow"},
      {L"C:/Users/ana/Quorvane.lnk", "does not allow"},
      {p + L"\\Quor\"vane.lnk", "does not allow"},
      {p + L"\\Quorvane.lnk\nx", "control character"},
      {p + L"\\..\\..\\..\\..\\..\\..\\Desktop\\Quorvane.lnk", "'.' or '..'"},
      {p + L"\\.\\Quorvane.lnk", "'.' or '..'"},
      {p + L"\\\\Quorvane.lnk", "empty name"},
      {p + L"\\", "empty name"},
      {p + L"\\Quorvane.lnk:Zone.Identifier", "stream"},
      {p + L"\\Quorvane.lnk.", "ending in a dot or a space"},
      {p + L"\\Quorvane.lnk ", "ending in a dot or a space"},
      {p + L"\\CON.lnk", "device"},
      {p + L"\\com1.lnk", "device"},
      {p + L"\\Quorvane.exe", "does not name a shortcut"},
      {p + L"\\.lnk", "does not name a shortcut"},
      {p, "does not name a shortcut"},
      {L"C:\\Users\\ana\\Desktop\\Quorvane.lnk", "not inside the Start menu's Programs folder"},
      {p + L"2\\Quorvane.lnk", "not inside the Start menu's Programs folder"},
      {L"D" + p.substr(1) + L"\\Quorvane.lnk", "not inside the Start menu's Programs folder"},
      {L"C:\\Quorvane.lnk", "not inside the Start menu's Programs folder"},
      {p + L"\\" + std::wstring(1100, L'x') + L".lnk", "longer than 1024"},
  };
  for (const auto& c : cases) {
    const auto problem = shortcutPathProblem(c.path, kPrograms);
    // An accepted path gives an empty problem, in which no reason can be found, so wrongly
    // accepted paths fail here too.
    EXPECT_NE(problem.find(c.reason), std::string::npos)
        << "path of " << c.path.size()
        << " characters: " << (problem.empty() ? "accepted" : problem)
        << ", expected: " << c.reason;
  }
}

// Binary mode keeps line-end bytes untranslated, so two results are equal only if the files are. A
// file that cannot be opened reads as empty.
std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the next step uses the file.
  std::ofstream(file, std::ios::binary) << bytes;
}

// A shortcut as the installer makes one: the program, its arguments, nothing else.
void makeShortcut(const std::filesystem::path& at, const std::filesystem::path& target) {
  // The assertions here leave only this helper. The calling test runs on after a failure, though
  // it is already marked as failed.
  com::ComPtr<IShellLinkW> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             link.putVoid()),
            S_OK);
  ASSERT_EQ(link->SetPath(target.c_str()), S_OK);
  // An argument with a recognisable value, so a test can see that stamping preserved the rest of
  // the shortcut.
  ASSERT_EQ(link->SetArguments(L"--kept"), S_OK);
  ASSERT_EQ(link.tryQuery<IPersistFile>(IID_IPersistFile)->Save(at.c_str(), TRUE), S_OK);
}

struct Read {
  std::wstring target;
  std::wstring arguments;
};
// Returns empty texts when the shortcut cannot be created or loaded, so the caller's comparisons
// fail rather than this helper.
Read readShortcut(const std::filesystem::path& at) {
  com::ComPtr<IShellLinkW> link;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid());
  if (!link || FAILED(link.tryQuery<IPersistFile>(IID_IPersistFile)->Load(at.c_str(), STGM_READ))) {
    return {};
  }
  // Zero-filled, so a call that writes nothing leaves an empty text.
  std::array<wchar_t, MAX_PATH> target{};
  std::array<wchar_t, MAX_PATH> arguments{};
  // The raw path is what the file stores, without environment variables being expanded.
  link->GetPath(target.data(), MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetArguments(arguments.data(), MAX_PATH);
  return {target.data(), arguments.data()};
}

class ShortcutStamp : public ::testing::Test {
 protected:
  void SetUp() override {
    // A second initialisation on the same thread returns S_FALSE, which also counts as success and
    // also needs its CoUninitialize in TearDown.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    std::filesystem::create_directories(programs);
    std::filesystem::create_directories(temp.path() / "app");
    std::filesystem::create_directories(temp.path() / "Desktop");
    // The content is never run. The files have to exist so that targets can be compared as files.
    writeFile(program, "the program");
    writeFile(other, "another program");
  }
  void TearDown() override { CoUninitialize(); }

  // Must stay the first member: the paths below are initialised from it in order of declaration.
  TempFolder temp;
  const std::filesystem::path programs = temp.path() / "Start Menu" / "Programs";
  const std::filesystem::path program = temp.path() / "app" / "quorvane.exe";
  const std::filesystem::path other = temp.path() / "app" / "other.exe";
};

TEST_F(ShortcutStamp, TheProgramsOwnShortcutIsStampedAndKeepsWhatItStarts) {
  const auto shortcut = programs / "Quorvane.lnk";
  makeShortcut(shortcut, program);
  const auto before = bytesOf(shortcut);
  const auto outcome = stampShortcut(shortcut, programs, program);
  // Both outcomes are accepted, because not every shell can read the property back to confirm it.
  // Which one came decides what the second stamping must answer.
  ASSERT_TRUE(outcome == StampOutcome::kStamped || outcome == StampOutcome::kStampedUnverified);
  const Read read = readShortcut(shortcut);
  // Compares the files themselves, not the spelling of their paths, which the shell may store
  // differently.
  EXPECT_TRUE(std::filesystem::equivalent(read.target, program));
  EXPECT_EQ(read.arguments, L"--kept");
  // Windows keeps the ID in the file and finds it there the next time; a shell that reads no
  // properties back cannot tell, and says so again.
  const auto again = stampShortcut(shortcut, programs, program);
  if (outcome == StampOutcome::kStamped) {
    EXPECT_NE(bytesOf(shortcut), before);
    EXPECT_EQ(again, StampOutcome::kAlreadyStamped);
  } else {
    EXPECT_EQ(again, StampOutcome::kStampedUnverified);
  }
}

TEST_F(ShortcutStamp, AShortcutInASubfolderOfProgramsWhosePathDiffersInCaseIsStamped) {
  std::filesystem::create_directories(programs / "Quorvane");
  const auto shortcut = programs / "Quorvane" / "Quorvane.lnk";
  makeShortcut(shortcut, program);
  // A copy is put into capitals in place, so the path names the same file but differs from the
  // folder in case.
  std::wstring shouted = shortcut.native();
  CharUpperBuffW(shouted.data(), static_cast<DWORD>(shouted.size()));
  // Only the absence of a refusal matters here; either stamped outcome will do.
  EXPECT_NO_THROW(stampShortcut(shouted, programs, program));
}

// Each case breaks one condition. Other.lnk is in the right folder but starts another program,
// while the Desktop shortcut starts the right program from the wrong folder. The remaining ones
// are a file that is no shortcut, a folder with a shortcut's name, and a path where nothing
// exists.
TEST_F(ShortcutStamp, ShortcutsItMustNotWriteAreRefusedAndLeftAsTheyWere) {
  makeShortcut(programs / "Other.lnk", other);
  makeShortcut(temp.path() / "Desktop" / "Quorvane.lnk", program);
  writeFile(programs / "Notes.lnk", "not a shortcut");
  std::filesystem::create_directories(programs / "Folder.lnk");
  struct Case {
    std::filesystem::path shortcut;
    const char* reason;
  };
  const Case cases[] = {
      {programs / "Other.lnk", "not this program"},
      {temp.path() / "Desktop" / "Quorvane.lnk", "not inside the Start menu's Programs folder"},
      {programs / "Notes.lnk", "no shortcut the shell can read"},
      {programs / "Folder.lnk", "is a folder"},
      {programs / "Missing.lnk", "cannot be found"},
  };
  for (const auto& c : cases) {
    // The folder and the missing path have no bytes to compare, so only regular files are read
    // before and after.
    const bool file = std::filesystem::is_regular_file(c.shortcut);
    const auto before = file ? bytesOf(c.shortcut) : std::string();
    try {
      stampShortcut(c.shortcut, programs, program);
      // Records a failure without leaving the loop, so the remaining cases still run. An exception
      // of a type other than ShortcutRefused is not caught below and ends the test as failed.
      ADD_FAILURE() << c.shortcut.string() << " was stamped";
    } catch (const ShortcutRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << e.what() << ", expected: " << c.reason;
    }
    if (file) {
      EXPECT_EQ(bytesOf(c.shortcut), before) << c.shortcut.string();
    }
  }
  // A refusal must not create the file it was asked to stamp.
  EXPECT_FALSE(std::filesystem::exists(programs / "Missing.lnk"));
}

}  // namespace
}  // namespace qv::platform::windows_platform
