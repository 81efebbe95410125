/*
 * Gives the painter a render target of the size it asks for, on a window or on a bitmap in memory.
 * The painter calls prepare before each frame, and discard when the device was lost. The window
 * target is resized in place, so resources made on it stay usable; the bitmap target is made anew
 * for each new size, and resources made on the old one go with it.
 */
#include "desktop/win32/direct2d/paint_target.h"

#include <algorithm>

#include "desktop/win32/direct2d/factories.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace {

// Raises each side by itself: 0x600 becomes 1x600, since a target cannot be made without pixels.
PixelSize atLeastOne(PixelSize size) {
  return {std::max<UINT32>(1, size.width), std::max<UINT32>(1, size.height)};
}

D2D1_RENDER_TARGET_PROPERTIES targetProperties(D2D1_RENDER_TARGET_TYPE type) {
  // 96 dpi here; the painter sets the frame's own scale before each frame.
  return D2D1::RenderTargetProperties(
      type, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
}

}  // namespace

WindowPaintTarget::WindowPaintTarget(const Factories& factories, HWND window)
    : factories_(factories), window_(window) {}

ID2D1RenderTarget& WindowPaintTarget::prepare(PixelSize size) {
  size = atLeastOne(size);
  if (!target_) {
    throwIfFailed(
        factories_.d2d().CreateHwndRenderTarget(
            targetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT),
            D2D1::HwndRenderTargetProperties(window_, {size.width, size.height}), target_.put()),
        "creating the window's Direct2D target");
  } else {
    const D2D1_SIZE_U now = target_->GetPixelSize();
    if (now.width != size.width || now.height != size.height) {
      throwIfFailed(target_->Resize({size.width, size.height}), "resizing the window's target");
    }
  }
  return *target_;
}

BitmapPaintTarget::BitmapPaintTarget(const Factories& factories) : factories_(factories) {}

ID2D1RenderTarget& BitmapPaintTarget::prepare(PixelSize size) {
  size = atLeastOne(size);
  if (target_ && size == size_) return *target_;
  // Leaves nothing of the old size behind, so if a step below throws, the next call starts afresh.
  discard();
  throwIfFailed(
      factories_.wic().CreateBitmap(size.width, size.height, GUID_WICPixelFormat32bppPBGRA,
                                    WICBitmapCacheOnLoad, bitmap_.put()),
      "creating an offscreen bitmap");
  // Software: a WIC bitmap target cannot be drawn by the GPU.
  throwIfFailed(
      factories_.d2d().CreateWicBitmapRenderTarget(
          bitmap_.get(), targetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE), target_.put()),
      "creating an offscreen Direct2D target");
  size_ = size;
  return *target_;
}

// The target draws into the bitmap, so it is released first.
void BitmapPaintTarget::discard() {
  target_.reset();
  bitmap_.reset();
  size_ = {};
}

BgraImage BitmapPaintTarget::pixels() const {
  // The bitmap exists from the first prepare on, and is gone again after discard.
  if (!bitmap_) throw StateError("nothing was drawn offscreen yet");
  return readPixels(*bitmap_);
}

}  // namespace qv::direct2d
