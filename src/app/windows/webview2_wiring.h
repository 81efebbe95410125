#pragma once

// The Windows program's browser: the WebView2 plugin on the native side of the channels, its
// views composed over the window where the window paints their textures.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/common/app_prompts.h"
#include "browser_plugin/webview2/adapter/user_download_folder.h"
#include "browser_plugin/webview2/adapter/view_drop_target.h"
#include "browser_plugin/webview2/adapter/webview2_runtime.h"
#include "browser_plugin/webview2/channels/webview2_plugin.h"
#include "desktop/common/texture_placements.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/graphics/display_list.h"

namespace qv::desktop {
class Win32WindowHost;
}

namespace qv::app {

class WebView2Wiring {
 public:
  // The browsers keep their profile in userDataFolder. The window is borrowed for the
  // wiring's life. The runtime's loader is the one beside the program unless one is given,
  // and the views go into the window's own composition tree unless one is given.
  WebView2Wiring(channels::Endpoint& native, desktop::Win32WindowHost& window,
                 const std::filesystem::path& userDataFolder,
                 std::optional<std::wstring> loader = std::nullopt,
                 std::shared_ptr<browser_plugin::webview2::CompositionHost> composition = nullptr);
  ~WebView2Wiring();
  WebView2Wiring(const WebView2Wiring&) = delete;
  WebView2Wiring& operator=(const WebView2Wiring&) = delete;

  // Shows each view where the frame paints its texture, and only while nothing paints over
  // it; hides the views the frame no longer paints.
  void framePresented(const graphics::DisplayList& frame);

 private:
  class Slots;
  class Views;

  // The view seen at a point of the window's client area, as the last frame showed it.
  std::optional<browser_plugin::webview2::DropSpot> spotAt(POINT client) const;

  // The parts of the desktop and the app the views use; the wiring's own outlive the plugin.
  browser_plugin::webview2::Desktop viewParts(desktop::Win32WindowHost& window);

  std::unique_ptr<Slots> slots_;
  AppDialogs dialogs_;
  AppDownloadNotices notices_;
  browser_plugin::webview2::UserDownloadFolder downloads_ =
      browser_plugin::webview2::UserDownloadFolder::ofUser();
  browser_plugin::webview2::WebView2Runtime runtime_;
  browser_plugin::webview2::WebView2Plugin plugin_;
  std::set<std::int64_t> shown_;
  desktop::TextureHits hits_;
  double ratio_ = 1;
  std::shared_ptr<Views> views_;
  browser_plugin::webview2::ComPtr<IDropTarget> dropTarget_;
  desktop::Win32WindowHost& window_;
};

}  // namespace qv::app
