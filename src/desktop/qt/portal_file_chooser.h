#pragma once

// The desktop's own file chooser, asked through the XDG desktop portal on the session bus:
// the chooser the user's desktop draws (GNOME, KDE and others provide one), the same inside
// a sandbox, and reachable from a program that has no widget toolkit.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::desktop {

enum class FileChoiceMode { openOne, openMany, folder };

struct FileChoice {
  FileChoiceMode mode = FileChoiceMode::openOne;
  // Entries of an accept list: ".ext" or a MIME type ("image/*"), in lower case.
  std::vector<std::string> accept;
};

// The chosen absolute paths, or absent when the user cancelled.
using ChosenFiles = std::optional<std::vector<std::string>>;

// One rule of a portal filter: a glob (type 0) or a MIME type (type 1).
struct PortalFilterRule {
  unsigned type = 0;
  std::string pattern;
  friend bool operator==(const PortalFilterRule&, const PortalFilterRule&) = default;
};
std::vector<PortalFilterRule> portalFilterRules(const std::vector<std::string>& accept);

// The local paths of the portal's file:// URIs on this machine; any other URI is left out.
std::vector<std::string> localPaths(const std::vector<std::string>& uris);

class PortalFileChooser {
 public:
  // Null when the session bus has no desktop portal. UI thread only.
  static std::unique_ptr<PortalFileChooser> connect();
  ~PortalFileChooser();
  PortalFileChooser(const PortalFileChooser&) = delete;
  PortalFileChooser& operator=(const PortalFileChooser&) = delete;

  // Opens the chooser; `chosen` is called once, on the UI thread. A portal that fails
  // counts as a cancel.
  void choose(const FileChoice& choice, std::function<void(ChosenFiles)> chosen);

 private:
  PortalFileChooser() = default;
  int nextToken_ = 0;
};

}  // namespace qv::desktop
