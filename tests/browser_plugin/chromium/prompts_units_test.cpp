// The pure parts behind pages' requests: file choosing, dialog origins, the download folder
// and the names downloads get.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "browser_plugin/chromium/download_folder.h"
#include "browser_plugin/chromium/file_choosing.h"
#include "browser_plugin/chromium/js_dialogs.h"
#include "support/temp_folder.h"

namespace qv::browser_plugin {
namespace {

TEST(FileChoosing, AcceptListsAreTrimmedLowerCaseEntries) {
  using List = std::vector<std::string>;
  EXPECT_EQ(FileChoosing::acceptList(""), List{});
  EXPECT_EQ(FileChoosing::acceptList(" , ,"), List{});
  EXPECT_EQ(FileChoosing::acceptList("image/*"), List{"image/*"});
  EXPECT_EQ(FileChoosing::acceptList(" .PDF,\tText/Plain ,.tar.gz"),
            (List{".pdf", "text/plain", ".tar.gz"}));
}

TEST(DialogOrigins, SchemeHostAndPortWithoutCredentials) {
  EXPECT_EQ(originOf("https://u:p@a.test:8443/x?y"), "https://a.test:8443");
  EXPECT_EQ(originOf("https://a.test"), "https://a.test");
  EXPECT_EQ(originOf("about:blank"), "about:blank");
}

TEST(UserDirs, ValuesFollowTheFilesRules) {
  const std::string home = "/home/u";
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/u/Downloads"},
      {"# comment\n  XDG_DOWNLOAD_DIR=\"/data/dl/\"  \n", "/data/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/u"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"", "/home/u/Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"", "/home/u/a\"b"},
      {"XDG_DOWNLOAD_DIR=\"/x\"\nXDG_DOWNLOAD_DIR=\"/y\"", "/y"},   // the last one wins
      {"XDG_DOWNLOAD_DIR=\"/x\"\nXDG_DOWNLOAD_DIR=\"rel\"", "/x"},  // a bad one is skipped
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/Downloads", std::nullopt},  // not quoted
      {"XDG_DOWNLOAD_DIR=\"Downloads\"", std::nullopt},    // relative
      {"XDG_DOWNLOAD_DIR=\"$HOMEX/d\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/$(rm -rf)\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"/a\\\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(userDirsValue(c.text, "XDG_DOWNLOAD_DIR", home), c.value) << c.text;
  }
}

TEST(UserDirs, TheFileThenTheEnvironmentThenHome) {
  testing::TempFolder config;
  std::map<std::string, std::string> env = {{"HOME", "/home/u"},
                                            {"XDG_CONFIG_HOME", config.path().string()}};
  auto getenv = [&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(desktopDownloadFolder(getenv), "/home/u");
  env["XDG_DOWNLOAD_DIR"] = "/env/dl";
  EXPECT_EQ(desktopDownloadFolder(getenv), "/env/dl");
  { std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"; }
  EXPECT_EQ(desktopDownloadFolder(getenv), "/home/u/Downloads");
  // Without XDG_CONFIG_HOME the file is looked for under $HOME/.config.
  env.erase("XDG_CONFIG_HOME");
  env["HOME"] = config.path().string();
  std::filesystem::create_directories(config / ".config");
  { std::ofstream(config / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"/f\"\n"; }
  EXPECT_EQ(desktopDownloadFolder(getenv), "/f");
}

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
  };
  for (const auto& [suggested, plain] : cases)
    EXPECT_EQ(plainFileName(suggested), plain) << suggested;
  std::string longName(300, 'a');
  longName.replace(199, 2, "é");  // a two-byte character across the cut
  auto cut = plainFileName(longName);
  EXPECT_LE(cut.size(), 200u);
  EXPECT_EQ(cut, std::string(199, 'a'));
}

TEST(DownloadNames, TakenNamesAreNumberedNeverReused) {
  testing::TempFolder folder;
  const auto dir = folder.path().string();
  EXPECT_EQ(reserveFileName(dir, "a.txt"), dir + "/a.txt");
  EXPECT_EQ(reserveFileName(dir, "a.txt"), dir + "/a (1).txt");
  EXPECT_EQ(reserveFileName(dir, "a.txt"), dir + "/a (2).txt");
  EXPECT_EQ(reserveFileName(dir, "x.tar.gz"), dir + "/x.tar.gz");
  EXPECT_EQ(reserveFileName(dir, "x.tar.gz"), dir + "/x (1).tar.gz");
  EXPECT_EQ(reserveFileName(dir, "README"), dir + "/README");
  EXPECT_EQ(reserveFileName(dir, "README"), dir + "/README (1)");
  // A link in the way is a taken name, never followed.
  std::filesystem::create_symlink("/etc/hostname", folder / "l.txt");
  EXPECT_EQ(reserveFileName(dir, "l.txt"), dir + "/l (1).txt");
  // A missing folder is made.
  EXPECT_EQ(reserveFileName(dir + "/new/deeper", "b"), dir + "/new/deeper/b");
  // A folder that cannot be made is an error with a message.
  { std::ofstream(folder / "file") << "x"; }
  EXPECT_THROW(reserveFileName(dir + "/file/sub", "c"), Error);
}

}  // namespace
}  // namespace qv::browser_plugin
