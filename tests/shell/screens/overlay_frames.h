#pragma once

// The shell's window showing its loading or error overlay, as the frame the shell paints:
// the real app on the fake plugin, laid out with a real font engine's measurer, so that
// every painter's goldens and figures draw what the shell really draws.

#include <chrono>
#include <functional>
#include <string>

#include "shell/screens/shell_fixture.h"
#include "shell/screens/webview_windows_host.h"
#include "shell/velmora_app.h"

namespace qv::testing {

using OverlayAction = std::function<void(const shell::WindowsWebViewHost&)>;

// The frame after act; logoPixels is the size of the branding image the painter will draw.
inline graphics::DisplayList overlayFrame(graphics::Size window, graphics::TextMeasurer& measurer,
                                          graphics::Size logoPixels, const OverlayAction& act) {
  ShellFixture world(window);
  world.tester.host().measurerOverride = &measurer;
  world.tester.host().images[ShellFixture::shell_logo()] = logoPixels;
  // The browser never becomes ready, so the host's area stays empty under the overlays.
  world.plugin.script("getWebViewVersion", Answer::standard().held());
  world.tester.setRoot(ui::make<shell::VelmoraApp>());
  world.tester.pumpFrame();
  act(static_cast<const shell::WindowsWebViewHost&>(
      *world.tester.findOne(byType<shell::WindowsWebViewHost>()).element()));
  world.settle();
  world.tester.pump(std::chrono::milliseconds(500));  // a spinner well into its sweep
  world.tester.pumpFrame();
  return world.tester.lastFrame();
}

// The overlays the goldens show.
inline void showLoading(const shell::WindowsWebViewHost&) {}
inline void showHostNameError(const shell::WindowsWebViewHost& host) {
  host.onError("Failed to load page (WebErrorStatus.hostNameNotResolved)");
}
inline void showLongError(const shell::WindowsWebViewHost& host) {
  host.onError(
      "Unable to start WebView: PlatformError(engine, the browser engine stopped answering "
      "while the page was being created, null)");
}

}  // namespace qv::testing
