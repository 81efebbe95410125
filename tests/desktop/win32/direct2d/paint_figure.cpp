// Figure: painting the whole window with the error overlay at 1280x800 with Direct2D,
// offscreen into a WIC bitmap. Usage: direct2d_paint_figure [paints]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>

#include "paint_rig.h"
#include "shell/screens/overlay_frames.h"
#include "support/paint_figure.h"

// Prints three timings: the full overlay, the same frame without text and icons, and an empty
// frame. Subtracting one from another shows roughly what text, shapes and the bare frame cost. Any
// exception ends the run with exit code 1.
int main(int argc, char** argv) {
  using namespace qv;
  try {
    // atoi gives 0 for text that is no number, which max raises to 1, so at least one paint is
    // measured.
    const int paints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    direct2d::testing::PaintRig rig;
    const std::string logo = testing::ShellFixture::shell_logo();
    rig.images.load(logo);
    direct2d::DirectWriteTextMeasurer measurer(rig.text);
    const graphics::DisplayList frame = testing::overlayFrame(
        {1280, 800}, measurer, *rig.images.pixelSize(logo), testing::showHostNameError);
    const auto figure = [&](const std::string& what, const graphics::DisplayList& list) {
      testing::printPaintFigure(what, paints, [&] {
        // A lost target would make the timing meaningless, so it stops the run.
        if (rig.painter.paint(rig.target, list) != direct2d::PaintOutcome::painted) {
          throw Error("the offscreen target was lost");
        }
      });
    };
    figure("error overlay 1280x800, Direct2D offscreen (WIC), " + std::to_string(frame.ops.size()) +
               " ops",
           frame);
    // Where the time goes: the same frame without its text and icons.
    graphics::DisplayList shapes = frame;
    // Works on the copy, leaving the full frame's ops as they were.
    std::erase_if(shapes.ops, [](const graphics::PaintOp& op) {
      return std::holds_alternative<graphics::DrawText>(op) ||
             std::holds_alternative<graphics::DrawIcon>(op);
    });
    figure("the same without text and icons", shapes);
    // Same size and pixel ratio but no ops, which leaves the fixed cost of a paint.
    figure("an empty frame of the same size", {frame.size, frame.devicePixelRatio, {}});
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "direct2d_paint_figure: %s\n", e.what());
    return 1;
  }
}
