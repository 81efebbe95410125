#include "shell/utils/url_policy.h"

#include <uriparser/Uri.h>

#include <algorithm>

#ifndef QV_HOME_HOST
#error "QV_HOME_HOST must name the service's host"
#endif

namespace qv::shell {
namespace {

std::string lower(const UriTextRangeA& range) {
  std::string text(range.first, range.afterLast);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

bool present(const UriTextRangeA& range) {
  return range.first != nullptr;
}

class ParsedUri {
 public:
  explicit ParsedUri(std::string_view text) {
    const char* error = nullptr;
    ok_ =
        uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &error) == URI_SUCCESS;
  }
  ~ParsedUri() { uriFreeUriMembersA(&uri_); }
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;

  bool ok() const { return ok_; }
  const UriUriA& get() const { return uri_; }

 private:
  UriUriA uri_{};
  bool ok_ = false;
};

}  // namespace

const std::string& UrlPolicy::homeHost() {
  static const std::string host = QV_HOME_HOST;
  return host;
}

const std::string& UrlPolicy::homeUrl() {
  static const std::string url = "https://" + homeHost() + "/";
  return url;
}

const std::array<std::string, 2>& UrlPolicy::allowedHosts() {
  static const std::array<std::string, 2> hosts = {homeHost(), "www." + homeHost()};
  return hosts;
}

bool UrlPolicy::isAllowed(std::string_view url) {
  // uriparser wants a non-null range even for empty text.
  if (url.empty()) return false;
  ParsedUri parsed(url);
  if (!parsed.ok()) return false;
  const auto& uri = parsed.get();
  if (!present(uri.scheme)) return false;
  const auto scheme = lower(uri.scheme);
  if (scheme == "about") return true;
  if (scheme != "https" && scheme != "http") return false;
  if (!present(uri.hostText)) return false;
  // A bracketed literal is an address, never a host name, even when its text matches.
  if (uri.hostData.ip6 != nullptr || present(uri.hostData.ipFuture)) return false;
  const auto host = lower(uri.hostText);
  const auto& allowed = allowedHosts();
  return std::find(allowed.begin(), allowed.end(), host) != allowed.end();
}

}  // namespace qv::shell
