#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "browser_plugin/common/drag_routing.h"
#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/composition_host.h"
#include "browser_plugin/webview2/adapter/environment.h"
#include "browser_plugin/webview2/adapter/runtime_loader.h"
#include "browser_plugin/webview2/channels/browser_instance.h"

namespace qv::browser_plugin::webview2 {

class WebView2Instance;

// The instances by the texture id the window paints them under, so that the window can say
// where each one is and reach each one's page.
class ViewPlacements {
 public:
  void add(std::int64_t textureId, WebView2Instance& instance);
  void remove(std::int64_t textureId);
  // An id no instance has (one closed meanwhile) is ignored.
  void place(std::int64_t textureId, PixelPoint origin, Visibility visibility);
  void hideAll();
  void parentMoved();
  // Null for an id no instance has.
  WebView2Instance* find(std::int64_t textureId) const;
  // The first instance's provider for the window (WebView2Instance::
  // automationProviderForWindow); null when none has one.
  ComPtr<IUnknown> automationProviderForWindow(HWND window) const;

 private:
  std::map<std::int64_t, WebView2Instance*> instances_;
};

// The WebView2 runtime, through the loader beside the program. The browsers' profile lives in
// the user data folder (the per-user local application data's Quorvane\WebView2), their
// visuals in the window's composition tree.
class WebView2Runtime final : public BrowserRuntime {
 public:
  WebView2Runtime(const std::wstring& loaderPath, std::wstring userDataFolder,
                  std::shared_ptr<CompositionHost> host);

  std::optional<std::string> version() override;
  std::unique_ptr<BrowserInstance> createInstance(std::int64_t textureId,
                                                  std::weak_ptr<InstanceEvents> events) override;

  // The window paints the view with this texture id at the origin (device pixels of its client
  // area); hidden while anything else paints over that rectangle.
  void place(std::int64_t textureId, PixelPoint origin, Visibility visibility);
  // The window was minimised: every view is hidden, so that its page stops drawing, until a
  // frame places it again.
  void windowMinimised();
  void windowMoved();
  // A drag from another program over the view with this texture id (WebView2Instance::drag);
  // fails for a view that has gone.
  void drag(std::int64_t textureId, DragStep step, IDataObject* data, DWORD keys, PixelPoint point,
            DWORD& effect);
  // The cursor the page of this view drew itself, to be set at once; none for a system
  // cursor or a view that has gone.
  HCURSOR pageCursor(std::int64_t textureId) const;
  // The UI Automation provider of this view's page, and the one standing for a window a view's
  // runtime made (WebView2Instance); null for a view that has gone or has none.
  ComPtr<IUnknown> automationProvider(std::int64_t textureId) const;
  ComPtr<IUnknown> automationProviderForWindow(HWND window) const;

 private:
  std::shared_ptr<const RuntimeLoader> loader_;
  std::shared_ptr<EnvironmentSource> environment_;
  std::shared_ptr<CompositionHost> host_;
  std::shared_ptr<ViewPlacements> placements_ = std::make_shared<ViewPlacements>();
};

}  // namespace qv::browser_plugin::webview2
