#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "browser_plugin/chromium/devtools_client.h"
#include "protocol/events.h"

namespace qv::browser_plugin {

// What the engine says of one page's navigation, turned into the instance's events: its
// address, loading state, load errors, history and title. It sends nothing to the engine
// itself: it asks for the page's history through a hook and is given the answer, so that it
// can be tested with tables of engine events.
class PageNavigation {
 public:
  struct Hooks {
    std::function<void(const protocol::Event&)> emit;
    // The page's history is wanted: answer with history().
    std::function<void()> historyWanted;
    // The main frame shows another document.
    std::function<void()> documentChanged;
    // A load ended; the page should draw soon.
    std::function<void()> loadEnded;
    // The shell's first document committed: the page's history must begin with it (the
    // engine's blank first entry stays behind it otherwise); then it is wanted. Told instead
    // of historyWanted.
    std::function<void()> firstDocument;
  };

  explicit PageNavigation(Hooks hooks) : hooks_(std::move(hooks)) {}

  // A page is being made anew; it says nothing until speak().
  void restart();
  // The new page exists, its main frame `mainFrameId`.
  void attached(const std::string& mainFrameId);
  // The page is gone: what was under way is forgotten.
  void detached();
  // The shell first loaded something: from now on the page's navigation is told.
  void speak();

  // One engine event of the page's own session; false for one that is not navigation's.
  bool handle(const std::string& method, const json& params);
  // The answer to Page.getNavigationHistory.
  void history(const json& history);
  // The page's renderer went away.
  void crashed();
  // The title the page's document reports.
  void title(const std::string& title);

  bool loading() const { return loading_; }
  bool ownsFrame(const std::string& frameId) const { return frames_.count(frameId) > 0; }
  bool isMainFrame(const std::string& frameId) const {
    return !frameId.empty() && frameId == mainFrameId_;
  }

 private:
  void frameNavigated(const json& params);
  void loadingFailed(const json& params);
  void loadingStopped();
  void emit(const protocol::Event& event) const {
    if (hooks_.emit) hooks_.emit(event);
  }

  Hooks hooks_;
  std::string mainFrameId_;
  std::set<std::string> frames_;
  std::set<std::string> mainDocumentRequests_;
  bool loading_ = false;
  // A new page says nothing until the shell first loads something in it.
  bool quiet_ = true;
  // The shell's first document has not committed yet.
  bool beforeFirstDocument_ = false;
  std::optional<protocol::WebErrorStatus> failure_;  // of the load in progress
  std::string lastTitle_;
};

}  // namespace qv::browser_plugin
