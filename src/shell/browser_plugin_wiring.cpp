#include "shell/browser_plugin_wiring.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "desktop/keyboard_route.h"
#include "desktop/qt_clipboard.h"
#include "desktop/texture_registry.h"
#include "desktop/window_host.h"

namespace qv::shell {
namespace {

namespace bp = browser_plugin;

desktop::PixelFormat toDesktop(bp::PixelFormat format) {
  switch (format) {
    case bp::PixelFormat::bgra8888:
      return desktop::PixelFormat::bgra8888;
    case bp::PixelFormat::rgba8888:
      return desktop::PixelFormat::rgba8888;
    case bp::PixelFormat::bgrx8888:
      return desktop::PixelFormat::bgrx8888;
    case bp::PixelFormat::rgbx8888:
      return desktop::PixelFormat::rgbx8888;
  }
  return desktop::PixelFormat::bgrx8888;
}

// The window's texture registry as the plugin's frame sink.
class WindowFrames final : public bp::FrameSink {
 public:
  explicit WindowFrames(desktop::TextureRegistry& textures) : textures_(textures) {}
  std::int64_t registerTexture() override { return textures_.registerTexture(); }
  void unregisterTexture(std::int64_t id) override { textures_.unregisterTexture(id); }
  void publish(std::int64_t id, bp::Frame frame) override {
    textures_.publish(id, desktop::TextureFrame{std::move(frame.pixels), frame.width, frame.height,
                                                frame.stride, toDesktop(frame.format)});
  }

 private:
  desktop::TextureRegistry& textures_;
};

// The window's keyboard route as the plugin's.
class WindowKeyboard final : public bp::KeyboardRoute, private desktop::KeyboardSink {
 public:
  explicit WindowKeyboard(desktop::KeyboardRoute& route) : route_(route) {}
  void claim(bp::KeyboardSink& sink) override {
    sink_ = &sink;
    route_.claim(*this);
  }
  void release() override {
    sink_ = nullptr;
    route_.release();
  }
  int heldModifiers() const override { return route_.heldModifiers(); }

 private:
  void key(const ui::KeyEvent& event) override {
    if (sink_) sink_->key(event);
  }
  void commitText(const std::string& text) override {
    if (sink_) sink_->commitText(text);
  }
  void composition(const desktop::Composition& c) override {
    if (sink_) sink_->composition(bp::Composition{c.text, c.cursor});
  }

  desktop::KeyboardRoute& route_;
  bp::KeyboardSink* sink_ = nullptr;
};

// The desktop's clipboard as the plugin's.
class DesktopClipboard final : public bp::Clipboard {
 public:
  void write(const bp::ClipboardContent& content) override {
    desktop::writeClipboard(content.text, content.html);
  }
  bp::ClipboardContent read() override {
    desktop::ClipboardText held = desktop::readClipboard();
    return {std::move(held.text), std::move(held.html)};
  }
};

bp::PluginOptions pluginOptions(bp::Clipboard& clipboard) {
  bp::PluginOptions options;
  options.clipboard = &clipboard;
#ifdef QV_DEMO
  // The demo flavour sends the service's names to the local stand-in and trusts only its
  // certificate: one engine argument per line of the file `scripts/standin flags` wrote.
  if (const char* path = std::getenv("QV_DEMO_ENGINE_FLAGS")) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) options.launch.extraArguments.push_back(line);
    }
  }
#endif
  return options;
}

class ChromiumPluginHandle final : public BrowserPluginHandle {
 public:
  ChromiumPluginHandle(channels::Endpoint& native, desktop::QtWindowHost& window)
      : window_(window),
        frames_(window.textures()),
        keyboard_(window),
        plugin_(native, frames_, keyboard_, pluginOptions(clipboard_)) {
    window.setPointerLeaveListener([this] { plugin_.pointerLeft(); });
    window.setShowingListener([this](desktop::WindowShowing showing) {
      plugin_.setWindowShown(showing == desktop::WindowShowing::minimised
                                 ? bp::WindowShown::minimised
                                 : bp::WindowShown::shown);
    });
  }
  ~ChromiumPluginHandle() override {
    window_.setPointerLeaveListener(nullptr);
    window_.setShowingListener(nullptr);
  }

 private:
  desktop::QtWindowHost& window_;
  WindowFrames frames_;
  WindowKeyboard keyboard_;
  DesktopClipboard clipboard_;
  bp::ChromiumBrowserPlugin plugin_;
};

}  // namespace

std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost& window) {
  return std::make_unique<ChromiumPluginHandle>(native, window);
}

}  // namespace qv::shell
