// The overlays as a person sees them: laid out with the real font engine and painted by the
// window's painter, compared with reviewed pictures.

#include <gtest/gtest.h>

#include "desktop/asset_images.h"
#include "desktop/painter.h"
#include "desktop/resources.h"
#include "desktop/text_layout.h"
#include "desktop/texture_registry.h"
#include "golden.h"
#include "qt_app.h"
#include "shell/screens/shell_fixture.h"
#include "shell/screens/webview_windows_host.h"
#include "shell/velmora_app.h"

namespace qv::shell {
namespace {

using desktop::testing::expectMatchesGolden;

class OverlayGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop::testing::qtApp();
    desktop::loadIconFont();
  }

  QImage render(graphics::Size window, const std::function<void(const WindowsWebViewHost&)>& act) {
    testing::ShellFixture world(window);
    desktop::QtTextMeasurer measurer;
    desktop::AssetImages images;
    world.tester.host().measurerOverride = &measurer;
    world.tester.host().images[testing::ShellFixture::shell_logo()] =
        *images.imageSize(testing::ShellFixture::shell_logo());
    // The browser never becomes ready, so the host's area stays empty under the overlays.
    world.plugin.script("getWebViewVersion", testing::Answer::standard().held());
    world.tester.setRoot(ui::make<VelmoraApp>());
    world.tester.pumpFrame();
    act(static_cast<const WindowsWebViewHost&>(
        *world.tester.findOne(testing::byType<WindowsWebViewHost>()).element()));
    world.settle();
    world.tester.pump(std::chrono::milliseconds(500));  // a spinner well into its sweep
    world.tester.pumpFrame();
    desktop::TextureRegistry textures(world.tester.loop(), [] {});
    desktop::DisplayListPainter painter(images, textures);
    return painter.render(world.tester.lastFrame());
  }
};

TEST_F(OverlayGolden, LoadingOverlayAt800By600) {
  expectMatchesGolden(render({800, 600}, [](const auto&) {}), "loading_800x600");
}

TEST_F(OverlayGolden, ErrorOverlayAt800By600) {
  expectMatchesGolden(
      render({800, 600},
             [](const WindowsWebViewHost& host) {
               host.onError("Failed to load page (WebErrorStatus.hostNameNotResolved)");
             }),
      "error_800x600");
}

TEST_F(OverlayGolden, ErrorOverlayWrapsALongMessageAt360Wide) {
  expectMatchesGolden(
      render({360, 640},
             [](const WindowsWebViewHost& host) {
               host.onError(
                   "Unable to start WebView: PlatformError(engine, the browser engine stopped "
                   "answering while the page was being created, null)");
             }),
      "error_360_long_message");
}

}  // namespace
}  // namespace qv::shell
