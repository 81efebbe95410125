#include "shell/utils/url_policy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace qv::shell {
namespace {

// Case texts name the configured host as {h}; {H} is it in capitals, {h%} with its first
// letter percent-encoded, {h.%} with its dots percent-encoded.
std::string expand(std::string text) {
  const auto& h = UrlPolicy::homeHost();
  std::string upper = h;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char first[4];
  std::snprintf(first, sizeof first, "%%%02X", static_cast<unsigned char>(h[0]));
  std::string dots;
  for (char c : h) dots += c == '.' ? std::string("%2E") : std::string(1, c);
  const std::pair<std::string, std::string> names[] = {
      {"{h%}", first + h.substr(1)}, {"{h.%}", dots}, {"{H}", upper}, {"{h}", h}};
  for (const auto& [name, value] : names) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), value);
      at += value.size();
    }
  }
  return text;
}

TEST(UrlPolicy, HomeUrlAndAllowedHostsComeFromTheHomeHost) {
  const auto& h = UrlPolicy::homeHost();
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(UrlPolicy::homeUrl(), "https://" + h + "/");
  EXPECT_EQ(UrlPolicy::allowedHosts()[0], h);
  EXPECT_EQ(UrlPolicy::allowedHosts()[1], "www." + h);
  EXPECT_TRUE(UrlPolicy::isAllowed(UrlPolicy::homeUrl()));
}

TEST(UrlPolicy, DecidesEveryCase) {
  struct Case {
    std::string url;
    bool allowed;
    const char* why;
  };
  const Case cases[] = {
      // The about scheme, whatever follows.
      {"about:blank", true, "about:blank"},
      {"about:srcdoc", true, "other about URL"},
      {"about:", true, "about with nothing after the colon"},
      {"ABOUT:BLANK", true, "about in capitals"},
      // The allowed hosts over http and https.
      {"https://{h}/", true, "home URL"},
      {"https://{h}", true, "no path"},
      {"https://{h}/app/page?q=1&r=%20x#section", true, "path, query and fragment"},
      {"https://www.{h}/", true, "www host"},
      {"https://www.{h}/deep/path?x=y", true, "www host with path"},
      {"http://{h}/", true, "plain http"},
      {"http://www.{h}/", true, "plain http on www"},
      {"https://{H}/", true, "host in capitals"},
      {"HTTPS://{h}/", true, "scheme in capitals"},
      {"hTTp://WWW.{H}/X", true, "mixed capitals"},
      {"https://{h}:443/", true, "explicit port"},
      {"https://{h}:8443/x", true, "other port"},
      {"https://{h}:/", true, "empty port"},
      {"https://{h}:65535/", true, "highest port"},
      {"https://{h}:1/", true, "lowest port"},
      {"https://{h}:000443/", true, "port with leading zeros"},
      {"https://user:secret@{h}/", true, "user information on the home host"},
      {"https://other.example@{h}/", true, "another host as user information"},
      // Other hosts.
      {"https://sub.{h}/", false, "sub-domain"},
      {"https://www.www.{h}/", false, "sub-domain of www"},
      {"https://www2.{h}/", false, "www-like sub-domain"},
      {"https://{h}.evil.test/", false, "home host as prefix"},
      {"https://evil{h}/", false, "home host as suffix"},
      {"https://evil-{h}/", false, "home host as hyphenated suffix"},
      {"https://{h}evil/", false, "home host followed by letters"},
      {"https://{h}./", false, "trailing dot"},
      {"https://www.{h}./", false, "www with trailing dot"},
      {"https://{h}@evil.test/", false, "home host as user information"},
      {"https://{h}:443@evil.test/", false, "home host and port as user information"},
      {"https://{h%}/", false, "percent-encoded host letter"},
      {"https://{h.%}/", false, "percent-encoded host dots"},
      {"https://xn--{h}/", false, "punycode prefix"},
      {"https://xn--80ak6aa92e.{h}.evil.test/", false, "punycode label before the host"},
      {"https://127.0.0.1/", false, "IPv4 address"},
      {"https://[::1]/", false, "IPv6 literal"},
      {"https://[v1.{h}]/", false, "future IP literal holding the host's text"},
      {"https://example.invalid/", false, "unrelated host"},
      // Bad text.
      {"", false, "empty text"},
      {"/", false, "relative reference"},
      {"/path?q", false, "relative path"},
      {"{h}", false, "host without scheme"},
      {"//{h}/", false, "network-path reference"},
      {"?q=1", false, "query only"},
      {"#top", false, "fragment only"},
      {"https://{h}:abc/", false, "port not a number"},
      {"https://{h}:-1/", false, "negative port"},
      {"https://{h}:80a/", false, "port with a letter"},
      {"https://{h}:65536/", false, "port above the range"},
      {"https://{h}:0/", false, "port zero"},
      {"https://{h}:99999999999999999999999/", false, "port that overflows any integer"},
      {"https://{h}\\@evil.test/", false, "backslash before @"},
      {"https://evil.test\\{h}/", false, "backslash before the host"},
      {"https:\\\\{h}/", false, "backslashes for slashes"},
      {"https://{h}/ path", false, "space in the path"},
      {" https://{h}/", false, "leading space"},
      {"https://{h}/\n", false, "line feed"},
      {"https://{h}\t/", false, "tab in the host"},
      {std::string("https://{h}/\0", 13) + "x", false, "NUL in the path"},
      {"https://{h}/\x7f", false, "DEL"},
      {"https://{h}/%zz", false, "bad percent escape"},
      {"https://qu\xD0\xBErvane.example/", false, "Cyrillic look-alike (raw UTF-8)"},
      {"https://{h}/caf\xC3\xA9", false, "raw non-ASCII in the path"},
      {"https:{h}", false, "no authority"},
      {"https:///{h}", false, "empty host"},
      {"https:/{h}/", false, "one slash"},
      // Other schemes.
      {"file:///etc/passwd", false, "file"},
      {"file://{h}/share", false, "file on the home host"},
      {"data:text/plain,hello", false, "data"},
      {"blob:https://{h}/0b1e-44", false, "blob with the home origin inside"},
      {"javascript:alert(1)", false, "javascript"},
      {"JavaScript://{h}/%0Aalert(1)", false, "javascript that looks like a host"},
      {"ftp://{h}/", false, "ftp"},
      {"ws://{h}/", false, "ws"},
      {"wss://{h}/", false, "wss"},
      {"chrome://settings", false, "browser page"},
      {"quorvane://{h}/", false, "custom scheme"},
      {"httpss://{h}/", false, "scheme with https as prefix"},
      {"http+unix://{h}/", false, "scheme with http as prefix"},
  };
  for (const auto& c : cases) {
    const auto url = expand(c.url);
    EXPECT_EQ(UrlPolicy::isAllowed(url), c.allowed) << c.why << ": " << url;
  }
}

}  // namespace
}  // namespace qv::shell
