// The overlays as a person sees them: laid out with the real font engine and painted by the
// window's painter, compared with reviewed pictures.

#include <gtest/gtest.h>

#include "desktop/qt/asset_images.h"
#include "desktop/qt/painter.h"
#include "desktop/qt/resources.h"
#include "desktop/qt/text_layout.h"
#include "desktop/qt/texture_registry.h"
#include "golden.h"
#include "qt_app.h"
#include "shell/screens/overlay_frames.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::shell {
namespace {

using desktop::testing::expectMatchesGolden;

class OverlayGolden : public ::testing::Test {
 protected:
  // Both calls come before render, which needs the Qt application and the icon glyphs in place
  // when it measures and draws.
  void SetUp() override {
    desktop::testing::qtApp();
    desktop::loadIconFont();
  }

  // The display list comes back by value, so it outlives the shell fixture that overlayFrame
  // builds and tears down. The same AssetImages object supplies the logo size for layout and the
  // pixels for painting, which keeps the two in agreement.
  QImage render(graphics::Size window, const qv::testing::OverlayAction& act) {
    desktop::QtTextMeasurer measurer;
    desktop::AssetImages images;
    const graphics::DisplayList frame = qv::testing::overlayFrame(
        window, measurer, *images.imageSize(qv::testing::ShellFixture::shell_logo()), act);
    runtime::TestLoop loop;
    desktop::TextureRegistry textures(loop, [] {});
    desktop::DisplayListPainter painter(images, textures);
    return painter.render(frame);
  }
};

TEST_F(OverlayGolden, LoadingOverlayAt800By600) {
  expectMatchesGolden(render({800, 600}, qv::testing::showLoading), "loading_800x600");
}

TEST_F(OverlayGolden, ErrorOverlayAt800By600) {
  expectMatchesGolden(render({800, 600}, qv::testing::showHostNameError), "error_800x600");
}

// The narrow window forces the long start-up message onto several lines, a layout the 800 wide
// picture with its shorter message does not cover.
TEST_F(OverlayGolden, ErrorOverlayWrapsALongMessageAt360Wide) {
  expectMatchesGolden(render({360, 640}, qv::testing::showLongError), "error_360_long_message");
}

}  // namespace
}  // namespace qv::shell
