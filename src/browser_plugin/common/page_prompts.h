#pragma once

// What the plugin asks of the app around it when a page wants something of the user: a
// dialog answered by the user, a notice that a download landed, an address for the desktop's
// default browser, files chosen in the desktop's chooser. `main` wires these to the app's own
// UI and the desktop; the plugin never sees how they are drawn. UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::browser_plugin {

enum class JsDialogKind { alert, confirm, prompt, beforeUnload };

struct JsDialogRequest {
  JsDialogKind kind = JsDialogKind::alert;
  std::string message;
  std::string defaultText;  // prompt only
  std::string origin;       // who asks, as the user should read it ("https://host")
  // The page opened dialogs in quick succession: offer the user to stop them.
  bool offerToBlock = false;
};

enum class JsDialogChoice { accept, cancel };

struct JsDialogAnswer {
  JsDialogChoice choice = JsDialogChoice::cancel;
  std::string text;  // what the user typed into a prompt
  // The user chose that the page shows no more dialogs until it navigates.
  bool blockMore = false;
};

// A dialog on screen. Destroying it takes it off screen without an answer.
class ShownDialog {
 public:
  virtual ~ShownDialog() = default;
};

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Shows the dialog; `answer` is called at most once, never after the returned handle is
  // destroyed.
  virtual std::unique_ptr<ShownDialog> show(const JsDialogRequest& request,
                                            std::function<void(const JsDialogAnswer&)> answer) = 0;
};

// Tells the user where a finished download went.
class DownloadNotices {
 public:
  virtual ~DownloadNotices() = default;
  virtual void saved(const std::string& path) = 0;
  // A download was blocked or stopped; `why` is the text for the user.
  virtual void stopped(const std::string& why) = 0;
};

// Hands an address to the desktop's default browser.
class ExternalOpener {
 public:
  virtual ~ExternalOpener() = default;
  virtual void open(const std::string& url) = 0;
};

enum class ChooserMode { openOne, openMany, folder };

struct FileChooserRequest {
  ChooserMode mode = ChooserMode::openOne;
  // The page's accept list as given ("image/*", ".pdf", ...); empty accepts anything.
  std::vector<std::string> accept;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // `chosen` is called once: the absolute paths chosen, or absent when the user cancelled.
  virtual void choose(const FileChooserRequest& request,
                      std::function<void(std::optional<std::vector<std::string>>)> chosen) = 0;
};

// The pieces wired by `main`; any may be absent, and then the plugin answers for the user as
// a browser without that piece would (dialogs dismissed, no new windows outside, no notice,
// file choosing cancelled).
struct PagePrompts {
  DialogPresenter* dialogs = nullptr;
  DownloadNotices* downloads = nullptr;
  ExternalOpener* opener = nullptr;
  FileChooser* files = nullptr;
};

}  // namespace qv::browser_plugin
