#include "browser_plugin/common/download_name.h"

#include <gtest/gtest.h>

namespace qv::browser_plugin {
namespace {

TEST(DownloadNames, ReducedToPlainFileNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"a/b\\c.txt", "c.txt"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"dir/", "download"},
      {".bashrc", "bashrc"},
      {"...hidden..", "hidden"},
      {"a\nb\x7f"
       "c.txt",
       "abc.txt"},
      {"notes. ", "notes"},
      {"résumé.txt", "résumé.txt"},
      // Characters that show nothing or turn the text around.
      {"invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"a\u2066b\u2069.txt", "ab.txt"},
      {"pay\u200Bpal\u200D.html", "paypal.html"},
      {"\uFEFFnotes.txt", "notes.txt"},
      {"soft\u00ADhyphen.txt", "softhyphen.txt"},
      {"c1\u0085control.txt", "c1control.txt"},
      {"\u200F\u200E", "download"},
      {"bad\xFF\xFEutf8.txt", "badutf8.txt"},
  };
  for (const auto& [suggested, plain] : cases) {
    EXPECT_EQ(plainFileName(suggested), plain) << suggested;
  }
}

// What a page may name a download where the systems differ: Windows refuses more.
TEST(DownloadNames, WindowsNamesNeverNameADeviceAStreamOrACharacterWindowsRefuses) {
  struct Row {
    std::string suggested;
    std::string posix;
    std::string windows;
  };
  const Row rows[] = {
      {"..\\..\\x.exe", "x.exe", "x.exe"},
      {"C:\\Windows\\evil.dll", "evil.dll", "evil.dll"},
      {"a:b", "a:b", "a_b"},
      {"C:x.exe", "C:x.exe", "C_x.exe"},
      {"what?<>|*\"name\".txt", "what?<>|*\"name\".txt", "what______name_.txt"},
      {"CON", "CON", "_CON"},
      {"con.txt", "con.txt", "_con.txt"},
      {"Nul .tar.gz", "Nul .tar.gz", "_Nul .tar.gz"},
      {"COM1.log", "COM1.log", "_COM1.log"},
      {"lpt9", "lpt9", "_lpt9"},
      {"COM\u00B9", "COM\u00B9", "_COM\u00B9"},
      {"CONOUT$", "CONOUT$", "_CONOUT$"},
      {"COM0", "COM0", "_COM0"},
      {"con .txt", "con .txt", "_con .txt"},
      {"COM10", "COM10", "COM10"},
      {"CONSOLE.txt", "CONSOLE.txt", "CONSOLE.txt"},
      {"notes. . ", "notes", "notes"},
      {"report.pdf", "report.pdf", "report.pdf"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(plainFileName(row.suggested, FileNames::posix), row.posix) << row.suggested;
    EXPECT_EQ(plainFileName(row.suggested, FileNames::windows), row.windows) << row.suggested;
  }
#ifdef _WIN32
  EXPECT_EQ(plainFileName("a:b"), "a_b") << "this system's rules by default";
#else
  EXPECT_EQ(plainFileName("a:b"), "a:b") << "this system's rules by default";
#endif
}

TEST(DownloadNames, ALongNameIsCutAtACharacterAndKeepsItsExtension) {
  // A 300-character name with no extension ends within the limit on every system.
  for (const FileNames names : {FileNames::posix, FileNames::windows}) {
    EXPECT_EQ(plainFileName(std::string(300, 'n'), names), std::string(200, 'n'));
    // A cut that ends on a space leaves none behind.
    EXPECT_EQ(plainFileName(std::string(199, 'n') + "  tail", names), std::string(199, 'n'));
  }
  std::string longName(300, 'a');
  longName.replace(195, 2, "é");  // a two-byte character across the cut (at 196)
  const auto cut = plainFileName(longName + ".pdf");
  EXPECT_LE(cut.size(), 200u);
  EXPECT_EQ(cut, std::string(195, 'a') + ".pdf");
  // A "extension" too long to be one is cut like the rest of the name.
  const auto noExtension = plainFileName(std::string(150, 'b') + "." + std::string(150, 'c'));
  EXPECT_EQ(noExtension, std::string(150, 'b') + "." + std::string(49, 'c'));
}

}  // namespace
}  // namespace qv::browser_plugin
