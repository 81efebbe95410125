#pragma once

#include <d2d1.h>
#include <windows.h>

#include "desktop/win32/direct2d/com_ptr.h"
#include "desktop/win32/direct2d/image_files.h"

namespace qv::direct2d {

class Factories;

struct PixelSize {
  UINT32 width = 0;
  UINT32 height = 0;
  friend bool operator==(PixelSize, PixelSize) = default;
};

// Where the painter draws: a window, or an offscreen bitmap. Device resources made on one
// target are only good for that target until it is discarded.
class PaintTarget {
 public:
  virtual ~PaintTarget() = default;
  // The target, sized for the next frame; made when missing or discarded.
  virtual ID2D1RenderTarget& prepare(PixelSize size) = 0;
  // Drops the target after the device was lost; the next prepare makes a new one.
  virtual void discard() = 0;
};

// Presents into a window's client area at EndDraw.
class WindowPaintTarget final : public PaintTarget {
 public:
  WindowPaintTarget(const Factories& factories, HWND window);
  ID2D1RenderTarget& prepare(PixelSize size) override;
  void discard() override { target_.reset(); }

 private:
  const Factories& factories_;
  HWND window_;
  ComPtr<ID2D1HwndRenderTarget> target_;
};

// Draws into memory (a WIC bitmap), for pictures and tests; needs no display.
class BitmapPaintTarget final : public PaintTarget {
 public:
  explicit BitmapPaintTarget(const Factories& factories);
  ID2D1RenderTarget& prepare(PixelSize size) override;
  void discard() override;
  // What the last frame drew.
  BgraImage pixels() const;

 private:
  const Factories& factories_;
  PixelSize size_;
  ComPtr<IWICBitmap> bitmap_;
  ComPtr<ID2D1RenderTarget> target_;
};

}  // namespace qv::direct2d
