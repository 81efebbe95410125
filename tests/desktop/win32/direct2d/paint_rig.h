/*
 * Wires factories, fonts, text layouts, images and textures into one painter that draws into a
 * bitmap in memory. A test loads the images and sets the texture frames it needs first, then
 * passes a display list to render and gets the pixels back.
 */
#pragma once

// The whole painter on an offscreen bitmap, with the fonts shipped beside the test program
// and the assets of the source tree.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "desktop/win32/direct2d/factories.h"
#include "desktop/win32/direct2d/font_collection.h"
#include "desktop/win32/direct2d/image_assets.h"
#include "desktop/win32/direct2d/paint_target.h"
#include "desktop/win32/direct2d/painter.h"
#include "desktop/win32/direct2d/program_folder.h"
#include "desktop/win32/direct2d/text_layout.h"
#include "desktop/win32/direct2d/texture_frames.h"

namespace qv::direct2d::testing {

// Textures set by the test, as whole frames.
class FakeTextures final : public TextureFrames {
 public:
  struct Frame {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB words
    int width = 0;
    int height = 0;
    // Counted in bytes, not in the words of the vector: a row of two pixels needs 8.
    int stride = 0;
    std::uint64_t serial = 0;
    FrameAlpha alpha = FrameAlpha::premultiplied;
  };
  // The returned frame points into the map's own vector, so it is good only until that entry is
  // changed or erased.
  std::optional<BgraFrame> newestFrame(std::int64_t id) const override {
    auto it = frames.find(id);
    if (it == frames.end()) return std::nullopt;
    const Frame& f = it->second;
    return BgraFrame{reinterpret_cast<const std::uint8_t*>(f.pixels.data()),
                     f.width,
                     f.height,
                     f.stride,
                     f.serial,
                     f.alpha};
  }
  std::map<std::int64_t, Frame> frames;
};

// Members are built in this order, and later ones take earlier ones by reference or handle, so
// moving a line can hand out something not yet constructed.
struct PaintRig {
  BgraImage render(const graphics::DisplayList& list,
                   graphics::Color background = graphics::Color{0xFFFFFFFF}) {
    // A paint that did not finish gives a default image, which callers catch by checking its
    // width.
    if (painter.paint(target, list, background) != PaintOutcome::painted) return {};
    return target.pixels();
  }

  Factories factories;
  FontCollection fonts{factories.dwrite(), shippedFontFiles(programFolder())};
  TextLayouts text{factories.dwrite(), fonts};
  ImageAssets images{factories.wic(), QV_SOURCE_DIR};
  FakeTextures textures;
  Painter painter{factories, text, images, textures};
  BitmapPaintTarget target{factories};
};

}  // namespace qv::direct2d::testing
