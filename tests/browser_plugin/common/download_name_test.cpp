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

TEST(DownloadNames, ALongNameIsCutAtACharacterAndKeepsItsExtension) {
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
