/*
 * Ties the browser runtime and its plugin to the Win32 window. Construction gives the plugin
 * callbacks into the window, and the window callbacks into the plugin and runtime. After that each
 * presented frame sets the state: framePresented places or hides the views and keeps the frame's
 * hit areas and pixel ratio, from which spotAt answers cursor and drop questions until the next
 * frame. The window must outlive this object, whose destructor detaches from it.
 */
#include "app/windows/webview2_wiring.h"

#include <cmath>

#include "browser_plugin/webview2/adapter/runtime_loader.h"
#include "browser_plugin/webview2/adapter/window_composition.h"
#include "desktop/common/texture_placements.h"
#include "desktop/win32/win32_window_host.h"
#include "platform/windows/default_browser.h"
#include "shell/utils/url_policy.h"
#include "toolkit/runtime/log.h"

namespace qv::app {
namespace {

using browser_plugin::webview2::CompositionHost;
using browser_plugin::webview2::PixelPoint;
using browser_plugin::webview2::Visibility;

// The window's composition tree, made when the first view needs it: a system without
// DirectComposition still starts and shows its messages.
class LazyComposition final : public CompositionHost {
 public:
  explicit LazyComposition(HWND window) : window_(window) {}

  HWND window() const override { return window_; }
  IDCompositionDevice& device() override { return tree().device(); }
  IDCompositionVisual& viewLayer() override { return tree().viewLayer(); }

 private:
  browser_plugin::webview2::WindowComposition& tree() {
    // Asking for the device or the view layer builds the tree, while window() does not. If
    // building throws, tree_ stays empty and the next call tries again.
    if (!tree_) tree_ = std::make_unique<browser_plugin::webview2::WindowComposition>(window_);
    return *tree_;
  }

  HWND window_;
  std::unique_ptr<browser_plugin::webview2::WindowComposition> tree_;
};

// Where the window places a view painted in this rectangle, in device pixels of its client area.
PixelPoint originOf(const graphics::Rect& rect, double ratio) {
  // Rounds to the nearest pixel instead of truncating: a left edge of 10.5 at ratio 1.5 is 15.75
  // and lands on 16.
  return {static_cast<std::int32_t>(std::lround(rect.left * ratio)),
          static_cast<std::int32_t>(std::lround(rect.top * ratio))};
}

}  // namespace

// Runs in the constructor's initialiser list, before window_ is bound, so the lambdas capture the
// parameter. The members whose addresses are taken here must stay declared ahead of plugin_.
browser_plugin::webview2::Desktop WebView2Wiring::viewParts(desktop::Win32WindowHost& window) {
  browser_plugin::webview2::Desktop parts;
  parts.ownAddress = [](const std::string& url) { return shell::UrlPolicy::isAllowed(url); };
  parts.openExternally = [](const std::string& url) {
    // A failed opening ends here as a log line, so the exception does not reach the plugin that
    // made the call.
    try {
      platform::windows_platform::openInDefaultBrowser(url);
    } catch (const std::exception& e) {
      runtime::log("the default browser did not open: ", e.what());
    }
  };
  parts.requestBack = [&window] { window.requestBack(); };
  parts.fillWindow = [&window](host::WindowFill fill) { window.setFill(fill); };
  parts.heldModifiers = [&window] { return window.heldModifiers(); };
  parts.cursorChanged = [&window] { window.refreshCursor(); };
  parts.dialogs = &dialogs_;
  parts.downloads = &downloads_;
  parts.downloadNotices = &notices_;
  return parts;
}

// Texture ids are the window's, so the frames' DrawTexture ops name the views.
class WebView2Wiring::Slots final : public browser_plugin::webview2::TextureSlots {
 public:
  explicit Slots(desktop::Win32WindowHost& window) : window_(window) {}
  std::int64_t reserve() override { return window_.textures().registerTexture(); }
  void release(std::int64_t id) override { window_.textures().unregisterTexture(id); }

 private:
  desktop::Win32WindowHost& window_;
};

// What another program's drag over the window reaches: the views as the last frame showed them.
class WebView2Wiring::Views final : public browser_plugin::webview2::DropViews {
 public:
  explicit Views(WebView2Wiring& wiring) : wiring_(wiring) {}
  std::optional<browser_plugin::webview2::DropSpot> spotAt(POINT client) override {
    return wiring_.spotAt(client);
  }
  void drag(std::int64_t textureId, browser_plugin::DragStep step, IDataObject* data, DWORD keys,
            PixelPoint point, DWORD& effect) override {
    wiring_.runtime_.drag(textureId, step, data, keys, point, effect);
  }

 private:
  WebView2Wiring& wiring_;
};

std::optional<browser_plugin::webview2::DropSpot> WebView2Wiring::spotAt(POINT client) const {
  // The hit areas are in the frame's logical units, so the client pixels are divided by the ratio
  // first: pixel (300, 150) at ratio 1.5 looks up (200, 100).
  const auto hit = hits_.at({client.x / ratio_, client.y / ratio_});
  if (!hit) return std::nullopt;
  // The same rounding places the views, so the point inside the view agrees with what is on
  // screen. With a view at (100, 40) and ratio 1.5, the origin is (150, 60) and client pixel (300,
  // 150) becomes (150, 90).
  const PixelPoint origin = originOf(hit->rect, ratio_);
  return browser_plugin::webview2::DropSpot{hit->textureId,
                                            {client.x - origin.x, client.y - origin.y}};
}

WebView2Wiring::WebView2Wiring(channels::Endpoint& native, desktop::Win32WindowHost& window,
                               const std::filesystem::path& userDataFolder,
                               std::optional<std::wstring> loader,
                               std::shared_ptr<CompositionHost> composition)
    : slots_(std::make_unique<Slots>(window)),
      runtime_(loader ? *loader : browser_plugin::webview2::RuntimeLoader::besideExecutable(),
               userDataFolder.wstring(),
               composition ? std::move(composition)
                           : std::make_shared<LazyComposition>(window.window())),
      plugin_(native, runtime_, *slots_, viewParts(window)),
      window_(window) {
  // This and the callbacks below capture this object, so each one set here needs its reset in the
  // destructor.
  window.setKeyboardFocusListener([this] { plugin_.windowFocused(); });
  // A minimised window presents no frames: its views are hidden at once, and the first frame
  // after it shows again places them.
  window.setShowingListener([this](host::WindowShown shown) {
    if (shown == host::WindowShown::minimised) runtime_.windowMinimised();
  });
  window.setMoveListener([this] { runtime_.windowMoved(); });
  window.setFillLeftListener([this] { plugin_.leaveFullScreen(); });
  window.setPointerLeaveListener([this] { plugin_.pointerLeft(); });
  window.setViewCursorSource([this](POINT client) -> HCURSOR {
    const auto spot = spotAt(client);
    // A null cursor means that no view lies under the point.
    return spot ? runtime_.pageCursor(spot->textureId) : nullptr;
  });
  // A reader walks from the window's webView node into the page's own tree.
  window.setViewAutomation(
      {[this](std::int64_t textureId) { return runtime_.automationProvider(textureId); },
       [this](HWND inside) { return runtime_.automationProviderForWindow(inside); }});
  views_ = std::make_shared<Views>(*this);
  dropTarget_ = browser_plugin::webview2::makeViewDropTarget(window.window(), views_);
  // The window gets a bare pointer; dropTarget_ holds the reference until after the destructor has
  // cleared it.
  window.setDropTarget(dropTarget_.get());
}

// The body runs before any member is destroyed, so the window lets go of its callbacks while the
// runtime and plugin they use still exist.
WebView2Wiring::~WebView2Wiring() {
  window_.setKeyboardFocusListener(nullptr);
  window_.setShowingListener(nullptr);
  window_.setMoveListener(nullptr);
  window_.setFillLeftListener(nullptr);
  window_.setPointerLeaveListener(nullptr);
  window_.setViewCursorSource(nullptr);
  window_.setViewAutomation({});
  window_.setDropTarget(nullptr);
}

void WebView2Wiring::framePresented(const graphics::DisplayList& frame) {
  hits_ = desktop::TextureHits(frame);
  // spotAt divides by this ratio, so a frame without a positive one counts as 1.
  ratio_ = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
  std::set<std::int64_t> shown;
  for (const auto& placement : desktop::texturePlacements(frame)) {
    const PixelPoint origin = originOf(placement.rect, frame.devicePixelRatio);
    const bool visible = placement.cover == desktop::TextureCover::uncovered;
    // A covered view is still given its position but stays hidden, and is left out of the shown
    // set.
    runtime_.place(placement.textureId, origin, visible ? Visibility::shown : Visibility::hidden);
    if (visible) shown.insert(placement.textureId);
  }
  // Compares with the previous frame: if views 3 and 5 were shown and only 5 is now, 3 is hidden.
  // This catches views whose texture the frame no longer paints, which the loop above never meets.
  for (const std::int64_t id : shown_) {
    if (!shown.contains(id)) runtime_.place(id, PixelPoint{}, Visibility::hidden);
  }
  shown_ = std::move(shown);
}

}  // namespace qv::app
