/*
 * Shows a short notice about a download and keeps at most one on screen. The record in shown()
 * names the current overlay and its navigator; a new notice first closes that one, then records
 * itself and starts a timer. The close button and the timer share one closure, which acts only
 * while its own overlay is still the recorded one.
 */
#include "shell/utils/download_notice.h"

#include <memory>

#include "shell/utils/app_js_dialogs.h"
#include "toolkit/ui/dialogs.h"
#include "toolkit/ui/navigator.h"

namespace qv::shell {
namespace {

struct ShownNotice {
  std::weak_ptr<ui::NavigatorState> navigator;
  ui::OverlayId overlay = 0;
};

// The one notice on screen.
ShownNotice& shown() {
  static ShownNotice notice;
  return notice;
}

void closeNotice(ui::OverlayId overlay) {
  auto& current = shown();
  // A timer outlives a notice that was closed or replaced early. Its id then no longer matches, so
  // it leaves the newer notice alone.
  if (current.overlay != overlay) return;
  if (auto n = current.navigator.lock()) n->removeOverlay(overlay);
  current = {};
}

// The one notice at the bottom of the window: a newer one replaces it.
void showNotice(const std::string& text) {
  auto navigator = appNavigatorKey().stateAs<ui::NavigatorState>();
  if (!navigator || !navigator->isAttached()) return;
  // With no notice recorded the id is 0 and the navigator reference is empty, so this removes
  // nothing.
  closeNotice(shown().overlay);
  // The closure is made before showOverlay returns the id, so it reads the id through this shared
  // cell, filled in just below.
  auto overlay = std::make_shared<ui::OverlayId>(0);
  auto close = [overlay] { closeNotice(*overlay); };
  *overlay = navigator->showOverlay(ui::make<ui::Notice>(text, close), ui::OverlayKind::passive);
  shown() = {navigator, *overlay};
  runtime::EventLoop::current().postDelayed(kDownloadNoticeLifetime, close);
}

}  // namespace

std::string downloadNoticeText(const std::string& path) {
#ifdef _WIN32
  constexpr const char* kSeparators = "\\/";
#else
  constexpr const char* kSeparators = "/";
#endif
  // For "/home/a/b.pdf" the last separator is at 7, giving the name "b.pdf" and the folder
  // "/home/a".
  auto slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return "\u201C" + path + "\u201D saved";
  std::string folder = path.substr(0, slash);
  // A root keeps its separator: "/", "C:\".
  if (folder.empty() || folder.back() == ':') folder = path.substr(0, slash + 1);
  return "\u201C" + path.substr(slash + 1) + "\u201D saved in " + folder;
}

void showDownloadNotice(const std::string& path) {
  showNotice(downloadNoticeText(path));
}

void showDownloadStoppedNotice(const std::string& why) {
  showNotice(why);
}

}  // namespace qv::shell
