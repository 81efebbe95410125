// The pure parts behind pages' requests: file choosing, dialog origins, the download folder
// and the names downloads get.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "browser_plugin/chromium/download_folder.h"
#include "browser_plugin/chromium/downloads.h"
#include "browser_plugin/chromium/file_choosing.h"
#include "browser_plugin/chromium/js_dialogs.h"
#include "browser_plugin/common/new_window_rule.h"
#include "support/temp_folder.h"

namespace qv::browser_plugin {
namespace {

// Commas split the list, and entries that are blank after trimming are dropped, so " , ," gives
// the same empty list as "".
TEST(FileChoosing, AcceptListsAreTrimmedLowerCaseEntries) {
  using List = std::vector<std::string>;
  EXPECT_EQ(FileChoosing::acceptList(""), List{});
  EXPECT_EQ(FileChoosing::acceptList(" , ,"), List{});
  EXPECT_EQ(FileChoosing::acceptList("image/*"), List{"image/*"});
  // Tabs are trimmed like spaces, and an ending with several dots such as .tar.gz stays one entry.
  EXPECT_EQ(FileChoosing::acceptList(" .PDF,\tText/Plain ,.tar.gz"),
            (List{".pdf", "text/plain", ".tar.gz"}));
}

TEST(DialogOrigins, SchemeHostAndPortWithoutCredentials) {
  // The user, password, path and query go, while the port written in the address stays.
  EXPECT_EQ(originOf("https://u:p@a.test:8443/x?y"), "https://a.test:8443");
  EXPECT_EQ(originOf("https://a.test"), "https://a.test");
  // An address with no host has no scheme, host and port to join, so it comes back whole.
  EXPECT_EQ(originOf("about:blank"), "about:blank");
}

TEST(UserDirs, ValuesFollowTheFilesRules) {
  // The home folder is handed in, so the expected values do not depend on the account that runs
  // the tests.
  const std::string home = "/home/u";
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  // Each value must be quoted and absolute once a leading $HOME is replaced. $HOMEX is another
  // name, not $HOME followed by X, and any other $ expression makes the line unusable. In the last
  // case with an assignment the backslash escapes the closing quote, so the value never ends. A
  // trailing slash is dropped: /data/dl/ gives /data/dl.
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
  // The folder starts without a user-dirs.dirs, so the first two lookups have to fall back to the
  // environment and to home.
  testing::TempFolder config;
  std::map<std::string, std::string> env = {{"HOME", "/home/u"},
                                            {"XDG_CONFIG_HOME", config.path().string()}};
  // The map is captured by reference, so each later change to env is seen by the next lookup
  // without making a new function.
  auto getenv = [&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  // With neither a file nor a variable the answer is the home folder itself, not a Downloads
  // folder in it.
  EXPECT_EQ(desktopDownloadFolder(getenv), "/home/u");
  env["XDG_DOWNLOAD_DIR"] = "/env/dl";
  EXPECT_EQ(desktopDownloadFolder(getenv), "/env/dl");
  { std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"; }
  // XDG_DOWNLOAD_DIR is still /env/dl here, so this result shows that the file comes before the
  // environment.
  EXPECT_EQ(desktopDownloadFolder(getenv), "/home/u/Downloads");
  // Without XDG_CONFIG_HOME the file is looked for under $HOME/.config.
  env.erase("XDG_CONFIG_HOME");
  // Home moves into the temporary folder, which now holds two files: the one at its top still says
  // $HOME/Downloads, so only reading .config can give /f.
  env["HOME"] = config.path().string();
  std::filesystem::create_directories(config / ".config");
  { std::ofstream(config / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"/f\"\n"; }
  EXPECT_EQ(desktopDownloadFolder(getenv), "/f");
}

// The engine's downloads without a plugin: the folders, the user's activation and the disk.
class DownloadRules : public ::testing::Test {
 public:
  // Keeps the notices in the order they came, so tests can compare the exact paths and texts.
  struct Notices final : DownloadNotices {
    void saved(const std::string& path) override { paths.push_back(path); }
    void stopped(const std::string& why) override { stops.push_back(why); }
    std::vector<std::string> paths;
    std::vector<std::string> stops;
  };

 protected:
  // The leftover has to be on disk before make() runs, because building Downloads is what clears
  // it. The Downloads folder is deliberately not made here, so saving a file also shows that it
  // gets created.
  DownloadRules() {
    std::filesystem::create_directories(partial());
    std::ofstream(partial() / "left-by-a-crash") << "partial";
  }
  std::filesystem::path partial() const { return home_.path() / "in-progress"; }
  std::filesystem::path folder() const { return home_.path() / "Downloads"; }
  // The three hooks record the path an event reports, record the guid of a cancelled download and
  // tell the free space. They use the fixture's members through this, so the returned object must
  // not outlive the fixture. free_ is read at each call, so a test can change it after make().
  Downloads make() {
    return Downloads(folder().string(), partial().string(), &notices_,
                     {[this](std::int64_t, const channels::Value& e) {
                        events_.push_back(*e.find("value")->find("resultFilePath"));
                      },
                      [this](const std::string& guid) { cancelled_.push_back(guid); },
                      [this](const std::string&) { return free_; }});
  }
  // The guid also ends the URL, which keeps the addresses of different downloads apart.
  static json begin(const std::string& guid, const std::string& name = "f.txt") {
    return {{"guid", guid}, {"url", "https://a.test/" + guid}, {"suggestedFilename", name}};
  }

  testing::TempFolder home_;
  Notices notices_;
  std::vector<channels::Value> events_;
  std::vector<std::string> cancelled_;
  // Room of 2^40 bytes keeps the disk rule out of tests about other rules. An empty value means
  // that the free space is unknown.
  std::optional<std::uint64_t> free_ = std::uint64_t{1} << 40;
  runtime::TimePoint t0_{std::chrono::hours(1)};
};

TEST_F(DownloadRules, PartialDataStaysPrivateUntilCompleteAndACrashsLeftoversGo) {
  auto downloads = make();
  EXPECT_EQ(downloads.engineFolder(), partial().string());
  EXPECT_FALSE(std::filesystem::exists(partial() / "left-by-a-crash"));
  // Masking with perms::all leaves the read, write and execute bits of owner, group and others, so
  // the folder must be exactly 0700.
  EXPECT_EQ(std::filesystem::status(partial()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // The arguments are the page, the engine's message, the time of the user's last activation and
  // the present time. The data is then written under the guid, as the engine would do it.
  downloads.willBegin(1, begin("0a"), t0_, t0_);
  { std::ofstream(partial() / "0a") << "data"; }
  downloads.progress({{"guid", "0a"}, {"state", "completed"}, {"receivedBytes", 4}});
  EXPECT_EQ(notices_.paths, std::vector<std::string>({(folder() / "f.txt").string()}));
  EXPECT_TRUE(std::filesystem::exists(folder() / "f.txt"));
  EXPECT_FALSE(std::filesystem::exists(partial() / "0a"));
}

TEST_F(DownloadRules, ADownloadNeedsAFreshActivationAndOneLetsAFewThrough) {
  auto downloads = make();
  // No activation at all and one that ended a second ago are both refused, with one notice for
  // each.
  downloads.willBegin(1, begin("a0"), std::nullopt, t0_);
  downloads.willBegin(1, begin("a1"), t0_,
                      t0_ + UserActivation::kLifetime + std::chrono::seconds(1));
  EXPECT_EQ(cancelled_, std::vector<std::string>({"a0", "a1"}));
  EXPECT_EQ(notices_.stops.size(), 2u);
  EXPECT_EQ(notices_.stops[0],
            "Download blocked: the page started it without a click or key press");
  cancelled_.clear();
  // All these downloads name the same activation. With b0, b1 and b2 let through and b3 cancelled,
  // the limit shows as three.
  for (int i = 0; i < DownloadGate::kMaxPerActivation + 1; ++i) {
    downloads.willBegin(1, begin("b" + std::to_string(i)), t0_, t0_ + std::chrono::seconds(1));
  }
  EXPECT_EQ(cancelled_, std::vector<std::string>({"b3"}));
  EXPECT_EQ(notices_.stops.back(), "Download blocked: too many downloads from one click");
  const auto later = t0_ + std::chrono::seconds(2);
  // A newer activation starts a new count for page 1, which had used up the one at t0_.
  downloads.willBegin(1, begin("c0"), later, later);
  downloads.willBegin(2, begin("d0"), t0_, later);  // another page's own count
  EXPECT_EQ(cancelled_, std::vector<std::string>({"b3"}));
}

TEST_F(DownloadRules, ADownloadThatWouldFillTheDiskIsStopped) {
  auto downloads = make();
  // One byte under the margin is enough to refuse the download at its start, before its size is
  // known.
  free_ = DownloadGate::kSafeMargin - 1;
  downloads.willBegin(1, begin("f0"), t0_, t0_);
  EXPECT_EQ(cancelled_, std::vector<std::string>({"f0"}));
  EXPECT_EQ(notices_.stops.back(), "Download stopped: the disk is almost full");
  EXPECT_FALSE(std::filesystem::exists(folder() / "f.txt"));

  // There are 1000 bytes to use above the margin. With 10 of 500 received the remaining 490 fit;
  // with 10 of 5000 the remaining 4990 do not, and the download is cancelled midway.
  free_ = DownloadGate::kSafeMargin + 1000;
  downloads.willBegin(1, begin("b16", "big.iso"), t0_, t0_);
  // The name is already taken in the folder when the download begins, so a later cancel has to
  // remove it again.
  EXPECT_TRUE(std::filesystem::exists(folder() / "big.iso"));
  { std::ofstream(partial() / "b16") << "part"; }
  downloads.progress(
      {{"guid", "b16"}, {"state", "inProgress"}, {"receivedBytes", 10}, {"totalBytes", 500}});
  EXPECT_EQ(cancelled_.size(), 1u) << "room for the rest";
  downloads.progress(
      {{"guid", "b16"}, {"state", "inProgress"}, {"receivedBytes", 10}, {"totalBytes", 5000}});
  EXPECT_EQ(cancelled_, std::vector<std::string>({"f0", "b16"}));
  EXPECT_FALSE(std::filesystem::exists(folder() / "big.iso")) << "no empty name is left";
  EXPECT_FALSE(std::filesystem::exists(partial() / "b16"));
  // The page's listener is told of the stopped download by an empty path.
  EXPECT_EQ(events_.back(), channels::Value(""));
  free_.reset();  // a disk that cannot tell does not stop downloads
  downloads.willBegin(1, begin("0c"), t0_, t0_);
  EXPECT_EQ(cancelled_.size(), 2u);
}

TEST(DownloadNames, TakenNamesAreNumberedNeverReused) {
  testing::TempFolder folder;
  const auto dir = folder.path().string();
  // The call itself leaves the name taken, which is why asking again for the same name gives (1)
  // and then (2).
  EXPECT_EQ(reserveFileName(dir, "a.txt"), dir + "/a.txt");
  EXPECT_EQ(reserveFileName(dir, "a.txt"), dir + "/a (1).txt");
  EXPECT_EQ(reserveFileName(dir, "a.txt"), dir + "/a (2).txt");
  EXPECT_EQ(reserveFileName(dir, "x.tar.gz"), dir + "/x.tar.gz");
  // The number goes before the whole .tar.gz, not just before .gz; a name without an ending gets
  // it at the end.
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
  // A plain file stands where the parent folder would have to be, so sub cannot be created under
  // it.
  EXPECT_THROW(reserveFileName(dir + "/file/sub", "c"), Error);
}

}  // namespace
}  // namespace qv::browser_plugin
