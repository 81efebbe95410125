/*
 * Draws display-list ops with QPainter and writes images out as PNG. The painter visits the ops in
 * list order with one visitor, so later ops cover earlier ones and clips nest across them. Clips
 * are saved painter states: a push saves, a pop restores, and a counter keeps pops from undoing
 * more than the list pushed. Ops that change hints or the transform save and restore around
 * themselves, which keeps that stack in step. Rendering to an image sets up a scaled surface and
 * then runs the same paint path.
 */
#include "desktop/qt/painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>
#include <variant>

#include "desktop/qt/asset_images.h"
#include "desktop/qt/resources.h"
#include "desktop/qt/text_layout.h"
#include "desktop/qt/texture_registry.h"
#include "toolkit/runtime/errors.h"

namespace qv::desktop {
namespace {

QRectF toQt(const graphics::Rect& r) {
  return {r.left, r.top, r.width, r.height};
}
QColor toQt(graphics::Color c) {
  return QColor::fromRgba(c.argb);
}

struct OpPainter {
  QPainter& p;
  AssetImages& images;
  const TextureRegistry& textures;
  int clipDepth = 0;

  void operator()(const graphics::FillRect& op) { p.fillRect(toQt(op.rect), toQt(op.color)); }

  void operator()(const graphics::FillRoundedRect& op) {
    QPainterPath path;
    path.addRoundedRect(toQt(op.rect), op.radius, op.radius);
    p.fillPath(path, toQt(op.color));
  }

  void operator()(const graphics::StrokeRoundedRect& op) {
    // The pen is centred on the path: the path runs half the width inside the edge.
    const double half = op.width / 2;
    // Insetting by half the width keeps the whole stroke inside the rect. A 4-wide stroke on a
    // rect 4 high leaves height 0, and nothing is drawn.
    const QRectF inner = toQt(op.rect).adjusted(half, half, -half, -half);
    if (inner.isEmpty()) return;
    QPainterPath path;
    // The corner radius shrinks with the path: radius 8 and width 2 give 7 here, so the outer edge
    // of the stroke keeps the radius 8.
    path.addRoundedRect(inner, std::max(0.0, op.radius - half), std::max(0.0, op.radius - half));
    p.strokePath(path, QPen(toQt(op.color), op.width));
  }

  void operator()(const graphics::DrawText& op) {
    LaidOutText(op.text, op.style, op.box.width, op.align).draw(p, {op.box.left, op.box.top});
  }

  void operator()(const graphics::DrawIcon& op) {
    if (loadIconFont().status != IconFontStatus::loaded) return;
    QFont font(kIconFontFamily);
    // Qt needs a pixel size above zero, so a size of 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(op.size))));
    font.setHintingPreference(QFont::PreferNoHinting);
    // Font and pen stay set after this op; the fills and strokes here pass their own colour or pen
    // and are not affected.
    p.setFont(font);
    p.setPen(toQt(op.color));
    const char32_t cp = op.codepoint;
    p.drawText(toQt(op.box), Qt::AlignCenter, QString::fromUcs4(&cp, 1));
  }

  void operator()(const graphics::DrawImage& op) {
    const QImage& image = images.image(op.asset);
    if (image.isNull()) return;
    const graphics::Rect target =
        fitWhole({static_cast<double>(image.width()), static_cast<double>(image.height())}, op.box);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(toQt(target), image);
    p.restore();
  }

  void operator()(const graphics::DrawArc& op) {
    // The circle inscribed in the box; the stroke is centred on it.
    const double d = std::min(op.box.width, op.box.height);
    // Centres the circle in the box: a 40 by 20 box gives a diameter of 20, moved 10 to the right
    // and 0 down.
    const QRectF circle(op.box.left + (op.box.width - d) / 2, op.box.top + (op.box.height - d) / 2,
                        d, d);
    constexpr double kDegrees = 180 / std::numbers::pi;
    // Qt measures angles counter-clockwise; ours run clockwise.
    QPainterPath path;
    // Moving first matters because arcTo draws a line from the current point to the start of the
    // arc. A start of -pi/2 becomes 90 degrees, the top, and a sweep of pi becomes -180, clockwise
    // to the bottom.
    path.arcMoveTo(circle, -op.startAngle * kDegrees);
    path.arcTo(circle, -op.startAngle * kDegrees, -op.sweepAngle * kDegrees);
    // Flat caps end the stroke at the given angles; QPen's default square caps would reach past
    // them.
    QPen pen(toQt(op.color), op.strokeWidth, Qt::SolidLine, Qt::FlatCap);
    p.strokePath(path, pen);
  }

  void operator()(const graphics::DrawTexture& op) {
    const QImage frame = textures.newestFrame(op.textureId);
    if (frame.isNull()) return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, op.filter != graphics::FilterQuality::none);
    // When the frame has exactly the device size of its rect (the usual case: the browser
    // renders at the window's pixel ratio), blit it unscaled: drawn into a rect through the
    // pixel-ratio scale it would take the much slower scaling path.
    const QTransform device = p.deviceTransform();
    // The rect in device pixels: 100 by 50 at a ratio of 1.5 maps to 150 by 75, so a frame of 150
    // by 75 qualifies for the blit.
    const QRectF target = device.mapRect(toQt(op.rect));
    const QPointF corner(std::round(target.left()), std::round(target.top()));
    // Rotation and shear rule the blit out, as does a corner between pixels; the 0.01 allows for
    // floating-point error.
    const bool exact =
        device.type() <= QTransform::TxScale && std::abs(target.width() - frame.width()) < 0.01 &&
        std::abs(target.height() - frame.height()) < 0.01 &&
        std::abs(target.left() - corner.x()) < 0.01 && std::abs(target.top() - corner.y()) < 0.01;
    if (exact) {
      // Undo the pixel-ratio scale so that the blit lands on device pixels.
      const double dpr = p.device() != nullptr ? p.device()->devicePixelRatio() : 1;
      // This replaces the world transform instead of adding to it, which is right because the
      // corner already includes any translation. At a ratio of 2, the 0.5 here cancels the
      // device's scale.
      p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
      p.drawImage(corner, frame);
    } else {
      p.drawImage(toQt(op.rect), frame);
    }
    p.restore();
  }

  void operator()(const graphics::PushClip& op) {
    p.save();
    p.setClipRect(toQt(op.rect), Qt::IntersectClip);
    ++clipDepth;
  }

  void operator()(const graphics::PopClip&) {
    if (clipDepth == 0) return;  // unbalanced: nothing to undo
    p.restore();
    --clipDepth;
  }
};

}  // namespace

DisplayListPainter::DisplayListPainter(AssetImages& images, const TextureRegistry& textures)
    : images_(images), textures_(textures) {}

void DisplayListPainter::paint(QPainter& painter, const graphics::DisplayList& list) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  OpPainter op{painter, images_, textures_};
  // The visitor goes in as an lvalue, so its clip depth carries from op to op. Clips the list
  // leaves open are popped afterwards, which returns the caller's painter with its save stack as
  // deep as before.
  for (const graphics::PaintOp& item : list.ops) std::visit(op, item);
  while (op.clipDepth > 0) op(graphics::PopClip{});
}

QImage DisplayListPainter::render(const graphics::DisplayList& list, QColor background) {
  const double dpr = list.devicePixelRatio > 0 ? list.devicePixelRatio : 1;
  // Rounds up so that a fractional edge keeps its pixel: 100.5 wide at 1.5 is 150.75, hence 151.
  // The minimum of 1 matters because a QImage without pixels is null and cannot be painted on.
  QImage image(std::max(1, static_cast<int>(std::ceil(list.size.width * dpr))),
               std::max(1, static_cast<int>(std::ceil(list.size.height * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  // Must be set before the painter opens: it makes QPainter scale logical coordinates to the
  // image's pixels.
  image.setDevicePixelRatio(dpr);
  image.fill(background);
  QPainter painter(&image);
  paint(painter, list);
  painter.end();
  return image;
}

void savePng(const QImage& image, const std::filesystem::path& path) {
  if (!image.save(QString::fromStdString(path.string()), "PNG")) {
    throw Error("could not write the PNG " + path.string());
  }
}

}  // namespace qv::desktop
