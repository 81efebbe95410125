/*
 * Paints a display list onto a Direct2D target, one frame per call of paint. paint readies the
 * target, then OpPainter visits the ops in list order and draws them in logical units, which the
 * target's dpi scales to pixels. The brush and the uploaded bitmaps live in Device and are dropped
 * with the target they were made on; decoded images and the names of failed assets are kept
 * outside it, so a lost target costs new uploads but no new decoding. Ops with non-finite geometry
 * draw nothing.
 */
#include "desktop/win32/direct2d/painter.h"

#include <d2d1.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <variant>

#include "desktop/win32/direct2d/factories.h"
#include "desktop/win32/direct2d/image_assets.h"
#include "desktop/win32/direct2d/paint_target.h"
#include "desktop/win32/direct2d/text_layout.h"
#include "desktop/win32/direct2d/texture_frames.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::direct2d {

struct Painter::Device {
  struct Texture {
    ComPtr<ID2D1Bitmap> bitmap;
    // Serial of the frame last uploaded; while it matches, the bitmap already holds the right
    // pixels.
    std::uint64_t serial = 0;
    FrameAlpha alpha = FrameAlpha::premultiplied;
    bool drawn = false;  // in the frame being painted
  };
  ComPtr<ID2D1RenderTarget> target;  // held, so that a new target never reuses its address
  ComPtr<ID2D1SolidColorBrush> brush;
  // Uploaded images stay as long as the Device, unlike textures, which go once a frame does not
  // draw them.
  std::map<std::string, ComPtr<ID2D1Bitmap>> images;
  std::map<std::int64_t, Texture> textures;
};

namespace {

// NaN and infinity are sorted out here, before the coordinates are narrowed to float and handed to
// Direct2D.
bool finite(const graphics::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}
D2D1_RECT_F toD2D(const graphics::Rect& r) {
  return D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                     static_cast<float>(r.right()), static_cast<float>(r.bottom()));
}
// Maps 0..255 to 0..1, so 51 becomes 0.2.
D2D1_COLOR_F toD2D(graphics::Color c) {
  return D2D1::ColorF(c.red() / 255.f, c.green() / 255.f, c.blue() / 255.f, c.alpha() / 255.f);
}
D2D1_POINT_2F point(double x, double y) {
  return D2D1::Point2F(static_cast<float>(x), static_cast<float>(y));
}

// The visitor for one frame. It borrows everything but clipDepth, which counts the clips pushed
// and not yet popped, so that paint can undo what the list left open.
struct OpPainter {
  ID2D1RenderTarget& rt;
  Painter::Device& device;
  const Factories& factories;
  TextLayouts& text;
  ImageAssets& images;
  std::set<std::string>& failedAssets;
  const TextureFrames& textures;
  int clipDepth = 0;

  // One brush serves the whole frame and is recoloured for each op, so the result is good only
  // until the next call.
  ID2D1SolidColorBrush& brush(graphics::Color c) {
    device.brush->SetColor(toD2D(c));
    return *device.brush;
  }

  void operator()(const graphics::FillRect& op) {
    if (finite(op.rect)) rt.FillRectangle(toD2D(op.rect), &brush(op.color));
  }

  void operator()(const graphics::FillRoundedRect& op) {
    if (!finite(op.rect) || !std::isfinite(op.radius)) return;
    // A radius beyond half the shorter side is cut to it: 30 on a 100x40 rectangle becomes 20.
    const double r = std::clamp(op.radius, 0.0, std::min(op.rect.width, op.rect.height) / 2);
    const auto radius = static_cast<float>(std::max(0.0, r));
    rt.FillRoundedRectangle(D2D1::RoundedRect(toD2D(op.rect), radius, radius), &brush(op.color));
  }

  void operator()(const graphics::StrokeRoundedRect& op) {
    if (!finite(op.rect) || !std::isfinite(op.radius) || !std::isfinite(op.width)) return;
    // The stroke is centred on the shape: the shape runs half the width inside the edge.
    const double half = op.width / 2;
    // A 100x40 rectangle at the origin with a stroke of 4 gives a shape of 96x36 at (2, 2); the
    // stroke reaches 2 to each side and so ends exactly at the outer edge.
    const graphics::Rect inner{op.rect.left + half, op.rect.top + half, op.rect.width - op.width,
                               op.rect.height - op.width};
    // A stroke as thick as the rectangle leaves no shape to run along, and nothing is drawn.
    if (inner.width <= 0 || inner.height <= 0) return;
    // The outer radius shrinks by half the stroke, so that the outer edge keeps the radius asked
    // for: 10 with a stroke of 4 becomes 8.
    const double r = std::clamp(op.radius - half, 0.0, std::min(inner.width, inner.height) / 2);
    const auto radius = static_cast<float>(r);
    rt.DrawRoundedRectangle(D2D1::RoundedRect(toD2D(inner), radius, radius), &brush(op.color),
                            static_cast<float>(op.width));
  }

  void operator()(const graphics::DrawText& op) {
    if (!finite(op.box)) return;
    LaidOutText laid = text.layOut(op.text, op.style, op.box.width, op.align);
    rt.DrawTextLayout(point(op.box.left, op.box.top), laid.layout.get(), &brush(op.style.color));
  }

  void operator()(const graphics::DrawIcon& op) {
    if (!finite(op.box)) return;
    ComPtr<IDWriteTextLayout> glyph = text.icon(op.codepoint, op.size, op.box.size());
    rt.DrawTextLayout(point(op.box.left, op.box.top), glyph.get(), &brush(op.color));
  }

  void operator()(const graphics::DrawImage& op) {
    if (!finite(op.box)) return;
    ID2D1Bitmap* bitmap = image(op.asset);
    if (bitmap == nullptr) return;
    const D2D1_SIZE_U pixels = bitmap->GetPixelSize();
    const graphics::Rect target = desktop::fitWhole(
        {static_cast<double>(pixels.width), static_cast<double>(pixels.height)}, op.box);
    rt.DrawBitmap(bitmap, toD2D(target), 1.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  }

  // Looks among this device's uploads first, then among the names known to fail, and only then
  // loads and uploads. The pointer is borrowed from device.images and must not be released. Null
  // means the asset could not be loaded.
  ID2D1Bitmap* image(const std::string& asset) {
    if (auto it = device.images.find(asset); it != device.images.end()) return it->second.get();
    if (failedAssets.contains(asset)) return nullptr;
    try {
      images.load(asset);
    } catch (const Error& e) {
      // Assets are loaded at start-up; one named only by a frame is drawn as nothing.
      runtime::logLine(e.what());
      // Remembered so that a missing asset is read and logged once, not again in each frame.
      failedAssets.insert(asset);
      return nullptr;
    }
    ComPtr<ID2D1Bitmap> bitmap;
    // load has succeeded by now, so the decoded bitmap is there. A failed upload is thrown, not
    // recorded as a failed asset, since it concerns the target and not the file.
    throwIfFailed(rt.CreateBitmapFromWicBitmap(images.bitmap(asset), nullptr, bitmap.put()),
                  "uploading the image " + asset);
    return device.images.emplace(asset, std::move(bitmap)).first->second.get();
  }

  void operator()(const graphics::DrawArc& op) {
    // A zero sweep has to stop here: it would give zero segments and a division by zero below.
    if (!finite(op.box) || !std::isfinite(op.startAngle) || !std::isfinite(op.sweepAngle) ||
        !std::isfinite(op.strokeWidth) || op.sweepAngle == 0 || op.strokeWidth <= 0) {
      return;
    }
    // The circle inscribed in the box; the stroke is centred on it.
    const double r = std::max(0.0, std::min(op.box.width, op.box.height)) / 2;
    const graphics::Offset c = op.box.center();
    constexpr double kTurn = 2 * std::numbers::pi;
    const double sweep = std::clamp(op.sweepAngle, -kTurn, kTurn);
    // Quarter turns at most per cubic Bézier: the error stays far below a pixel.
    const int segments = static_cast<int>(std::ceil(std::abs(sweep) / (kTurn / 4)));
    const double step = sweep / segments;
    // Distance of the control points from the ends of a segment, by the usual formula for a
    // circular arc; for a quarter turn it is about 0.5523 * r. It takes the sign of step, so the
    // control points lie on the right side for a negative sweep too.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * r;

    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    throwIfFailed(factories.d2d().CreatePathGeometry(path.put()), "creating an arc");
    throwIfFailed(path->Open(sink.put()), "opening an arc");
    // Angle 0 points right, and y grows downwards, so a positive sweep runs clockwise.
    double a = op.startAngle;
    sink->BeginFigure(point(c.x + r * std::cos(a), c.y + r * std::sin(a)),
                      D2D1_FIGURE_BEGIN_HOLLOW);
    for (int i = 0; i < segments; ++i) {
      const double b = a + step;
      // The tangent at angle a is (-sin a, cos a). The first control point goes k forward along it
      // from the start, the second k back along the tangent at b, so neighbouring segments join
      // smoothly.
      sink->AddBezier(D2D1::BezierSegment(
          point(c.x + r * std::cos(a) - k * std::sin(a), c.y + r * std::sin(a) + k * std::cos(a)),
          point(c.x + r * std::cos(b) + k * std::sin(b), c.y + r * std::sin(b) - k * std::cos(b)),
          point(c.x + r * std::cos(b), c.y + r * std::sin(b))));
      a = b;
    }
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    // AddBezier returns nothing; an error in building the figure shows up only here.
    throwIfFailed(sink->Close(), "closing an arc");
    rt.DrawGeometry(path.get(), &brush(op.color), static_cast<float>(op.strokeWidth));
  }

  void operator()(const graphics::DrawTexture& op) {
    if (!finite(op.rect)) return;
    const std::optional<BgraFrame> frame = textures.newestFrame(op.textureId);
    // Refuses rows too short for the width, which the upload would read past: a frame 100 pixels
    // wide needs a stride of at least 400.
    if (!frame || frame->pixels == nullptr || frame->width <= 0 || frame->height <= 0 ||
        frame->stride / 4 < frame->width) {
      return;
    }
    Painter::Device::Texture& texture = device.textures[op.textureId];
    // Keeps the entry from being erased at the end of paint.
    texture.drawn = true;
    const D2D1_SIZE_U size{static_cast<UINT32>(frame->width), static_cast<UINT32>(frame->height)};
    // A bitmap's size and alpha mode are fixed when it is made, so a change in either needs a new
    // one; otherwise new pixels are copied into the old one.
    const bool reusable = texture.bitmap && texture.alpha == frame->alpha &&
                          texture.bitmap->GetPixelSize().width == size.width &&
                          texture.bitmap->GetPixelSize().height == size.height;
    if (!reusable) {
      const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
          D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, frame->alpha == FrameAlpha::ignored
                                                            ? D2D1_ALPHA_MODE_IGNORE
                                                            : D2D1_ALPHA_MODE_PREMULTIPLIED));
      throwIfFailed(rt.CreateBitmap(size, frame->pixels, static_cast<UINT32>(frame->stride), props,
                                    texture.bitmap.put()),
                    "uploading a texture frame");
    } else if (texture.serial != frame->serial) {
      // Skipped when the serial is unchanged, as when the window repaints for some other reason.
      // The null rectangle means the whole bitmap.
      throwIfFailed(texture.bitmap->CopyFromMemory(nullptr, frame->pixels,
                                                   static_cast<UINT32>(frame->stride)),
                    "uploading a texture frame");
    }
    // Noted only after the upload succeeded, so a copy that failed is not taken for done.
    texture.serial = frame->serial;
    texture.alpha = frame->alpha;
    rt.DrawBitmap(texture.bitmap.get(), toD2D(op.rect), 1.f,
                  op.filter == graphics::FilterQuality::none
                      ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                      : D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  }

  void operator()(const graphics::PushClip& op) {
    // An unusable clip still counts, so that its pop matches; it hides everything.
    const D2D1_RECT_F rect = finite(op.rect) ? toD2D(op.rect) : D2D1::RectF(0, 0, 0, 0);
    rt.PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_ALIASED);
    ++clipDepth;
  }

  void operator()(const graphics::PopClip&) {
    // A pop without a push would put the target into an error state that EndDraw reports for the
    // whole frame.
    if (clipDepth == 0) return;  // unbalanced: nothing to undo
    rt.PopAxisAlignedClip();
    --clipDepth;
  }
};

// Rounds up so that a partly covered pixel is included: 100.5 at a ratio of 1.5 is 150.75 and
// becomes 151. A non-finite size counts as 0 and ends as 1 pixel. The clamp comes before the cast,
// which is undefined for values a UINT32 cannot hold.
PixelSize devicePixels(const graphics::DisplayList& list, double dpr) {
  const auto pixels = [dpr](double logical) {
    const double p = std::ceil((std::isfinite(logical) ? logical : 0) * dpr);
    return static_cast<UINT32>(std::clamp(p, 1.0, 16384.0));
  };
  return {pixels(list.size.width), pixels(list.size.height)};
}

}  // namespace

Painter::Painter(const Factories& factories, TextLayouts& text, ImageAssets& images,
                 const TextureFrames& textures)
    : factories_(factories), text_(text), images_(images), textures_(textures) {}

Painter::~Painter() = default;

PaintOutcome Painter::paint(PaintTarget& target, const graphics::DisplayList& list,
                            graphics::Color background) {
  // Zero, negative and non-finite ratios count as 1, and large ones stop at 16.
  const double dpr = std::isfinite(list.devicePixelRatio) && list.devicePixelRatio > 0
                         ? std::min(list.devicePixelRatio, 16.0)
                         : 1.0;
  ID2D1RenderTarget& rt = target.prepare(devicePixels(list, dpr));
  // A window target that was only resized is still the same object and keeps its uploads; a target
  // made anew starts with an empty Device.
  if (!device_ || device_->target.get() != &rt) {
    device_ = std::make_unique<Device>();
    // prepare only lends the target, while adopt takes over a reference without adding one, so one
    // is added first.
    rt.AddRef();
    device_->target = ComPtr<ID2D1RenderTarget>::adopt(&rt);
    throwIfFailed(rt.CreateSolidColorBrush(D2D1::ColorF(0, 0, 0), device_->brush.put()),
                  "creating a brush");
  }
  for (auto& [id, texture] : device_->textures) texture.drawn = false;

  // 96 dpi means one pixel per unit. At a ratio of 1.5 the target gets 144 dpi, and a rectangle
  // 100 units wide covers 150 pixels.
  rt.SetDpi(static_cast<float>(96 * dpr), static_cast<float>(96 * dpr));
  // Grey-scale: ClearType needs an opaque target and the pixel layout of one screen.
  rt.SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  rt.SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  rt.BeginDraw();
  OpPainter op{rt, *device_, factories_, text_, images_, failedAssets_, textures_};
  try {
    rt.Clear(toD2D(background));
    // op is passed as an lvalue, so clipDepth carries over from one op to the next.
    for (const graphics::PaintOp& item : list.ops) std::visit(op, item);
  } catch (...) {
    while (op.clipDepth > 0) op(graphics::PopClip{});
    // A BeginDraw must be closed even on failure, or the target could not start another frame. The
    // result is dropped in favour of the exception on its way.
    rt.EndDraw();
    throw;
  }
  while (op.clipDepth > 0) op(graphics::PopClip{});
  // Drawing calls return no result; Direct2D keeps the first error and reports it here.
  const HRESULT ended = rt.EndDraw();
  // Textures gone from the frame let go of their memory.
  std::erase_if(device_->textures, [](const auto& entry) { return !entry.second.drawn; });
  if (ended == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
    // Both the Device and the PaintTarget hold the lost target, so both have to let go. This frame
    // is not shown; the caller has to paint again, which makes a new target.
    device_.reset();
    target.discard();
    return PaintOutcome::targetLost;
  }
  throwIfFailed(ended, "painting a frame");
  return PaintOutcome::painted;
}

}  // namespace qv::direct2d
