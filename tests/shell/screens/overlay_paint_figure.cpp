// Figure: painting the whole window with the error overlay at 1280x800 with the Qt painter,
// into an image of a window's backing-store format. Usage: qt_overlay_paint_figure [paints]

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "desktop/qt/asset_images.h"
#include "desktop/qt/painter.h"
#include "desktop/qt/resources.h"
#include "desktop/qt/text_layout.h"
#include "desktop/qt/texture_registry.h"
#include "qt_app.h"
#include "shell/screens/overlay_frames.h"
#include "support/paint_figure.h"
#include "toolkit/runtime/test_loop.h"

int main(int argc, char** argv) {
  using namespace qv;
  try {
    const int paints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    desktop::testing::qtApp();
    desktop::loadIconFont();
    desktop::QtTextMeasurer measurer;
    desktop::AssetImages images;
    const graphics::DisplayList frame = testing::overlayFrame(
        {1280, 800}, measurer, *images.imageSize(testing::ShellFixture::shell_logo()),
        testing::showHostNameError);
    runtime::TestLoop loop;
    desktop::TextureRegistry textures(loop, [] {});
    desktop::DisplayListPainter painter(images, textures);
    QImage target(1280, 800, QImage::Format_RGB32);
    testing::printPaintFigure(
        "error overlay 1280x800, Qt painter (QImage), " + std::to_string(frame.ops.size()) + " ops",
        paints, [&] {
          target.fill(Qt::white);  // as the Direct2D painter clears its target
          QPainter p(&target);
          painter.paint(p, frame);
        });
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qt_overlay_paint_figure: %s\n", e.what());
    return 1;
  }
}
