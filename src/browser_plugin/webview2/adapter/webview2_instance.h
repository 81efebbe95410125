#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/common/drag_routing.h"
#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/composition_host.h"
#include "browser_plugin/webview2/adapter/environment.h"
#include "browser_plugin/webview2/adapter/event_handlers.h"
#include "browser_plugin/webview2/adapter/view_visual.h"
#include "browser_plugin/webview2/channels/browser_instance.h"

namespace qv::browser_plugin::webview2 {

// The runtime's objects that make one browser: what a composition controller creation gives.
struct Controllers {
  ComPtr<ICoreWebView2Environment3> environment;
  ComPtr<ICoreWebView2CompositionController> composition;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webView;
};

// What the channel side and the window asked of a view, kept so that a controller made anew
// after a failure shows the same view.
struct ViewSettings {
  std::optional<std::uint32_t> backgroundArgb;
  std::optional<protocol::ContextMenus> contextMenus;
  PixelSize size;
  double rasterizationScale = 1.0;
  PixelPoint origin;
  Visibility visibility = Visibility::hidden;
  std::vector<std::string> scripts;
};

// One browser instance on a composition controller whose visual sits in the window's
// composition tree.
class WebView2Instance final : public BrowserInstance {
 public:
  WebView2Instance(std::shared_ptr<EnvironmentSource> environment,
                   std::shared_ptr<CompositionHost> host, std::weak_ptr<InstanceEvents> events);
  ~WebView2Instance() override;
  WebView2Instance(const WebView2Instance&) = delete;
  WebView2Instance& operator=(const WebView2Instance&) = delete;

  runtime::Pending<void> ready() override;
  // After the browser process died this makes the browser anew and navigates once it is.
  void navigate(const std::string& url) override;
  void goBack() override;
  runtime::Pending<std::string> addScriptOnDocumentCreated(const std::string& source) override;
  void setBackgroundColor(std::uint32_t argb) override;
  void setDefaultContextMenus(protocol::ContextMenus menus) override;
  void setBounds(PixelSize size, double rasterizationScale) override;
  void sendMouse(const MouseInput& input) override;
  void sendTouch(const TouchInput& input) override;
  void takeFocus() override;
  void releaseFocus() override;

  // Where the window paints the view's texture (device pixels of its client area), and
  // whether the view is there to be seen: hidden while anything else paints over it.
  void setPosition(PixelPoint origin);
  void setVisible(Visibility visibility);
  // The window moved on the screen: the runtime's popups, pickers and input method windows
  // follow it.
  void parentMoved();
  // A drag from another program, at a point of the view's own device pixels: `effect` holds
  // the effects the source allows and comes back with the one the page takes. Fails as the
  // runtime does, also while the browser is not running.
  void drag(DragStep step, IDataObject* data, DWORD keys, PixelPoint point, DWORD& effect);
  // The cursor the page drew itself, to be set at once (the runtime may free it later); none
  // while it shows a system cursor or the browser is not running.
  HCURSOR pageCursor() const;
  // The page's UI Automation provider (IRawElementProviderSimple and its fragment interfaces),
  // which the window hands to UI Automation as a child of its own; null while the browser is
  // not running or when the runtime has none.
  ComPtr<IUnknown> automationProvider() const;
  // The provider that stands for a window the runtime made inside the window, for UI
  // Automation's questions about that window; null for a window not the runtime's.
  ComPtr<IUnknown> automationProviderForWindow(HWND window) const;

 private:
  struct State;

  void create();
  const Controllers& live() const;

  std::shared_ptr<EnvironmentSource> environment_;
  std::shared_ptr<CompositionHost> host_;
  std::shared_ptr<State> state_;
};

}  // namespace qv::browser_plugin::webview2
