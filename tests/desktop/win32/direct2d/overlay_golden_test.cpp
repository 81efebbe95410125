// The overlays as a person sees them on Windows: laid out with DirectWrite and painted with
// Direct2D offscreen, compared with reviewed pictures of their own (Wine draws shapes
// without anti-aliasing, so they differ from the Qt painter's).

#include <gtest/gtest.h>

#include "golden.h"
#include "paint_rig.h"
#include "shell/screens/overlay_frames.h"

namespace qv::direct2d {
namespace {

struct OverlayCase {
  std::string name;
  graphics::Size window;
  qv::testing::OverlayAction act;
};

class OverlayGolden : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayGolden, MatchesItsGolden) {
  testing::PaintRig rig;
  const std::string logo = qv::testing::ShellFixture::shell_logo();
  rig.images.load(logo);
  DirectWriteTextMeasurer measurer(rig.text);
  const graphics::DisplayList frame = qv::testing::overlayFrame(
      GetParam().window, measurer, *rig.images.pixelSize(logo), GetParam().act);
  testing::expectMatchesGolden(rig.factories, rig.render(frame), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayGolden,
    ::testing::Values(OverlayCase{"loading_800x600", {800, 600}, qv::testing::showLoading},
                      OverlayCase{"error_800x600", {800, 600}, qv::testing::showHostNameError},
                      OverlayCase{
                          "error_360_long_message", {360, 640}, qv::testing::showLongError}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qv::direct2d
