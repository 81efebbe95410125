#pragma once

#include <memory>
#include <set>
#include <string>

#include "toolkit/graphics/display_list.h"

namespace qv::direct2d {

class Factories;
class ImageAssets;
class PaintTarget;
class TextLayouts;
class TextureFrames;

enum class PaintOutcome {
  painted,
  // The device went away: nothing was shown, the target was discarded, paint again.
  targetLost,
};

// Draws display lists with Direct2D. Borrows the text layouts, images and textures it draws
// from; keeps the device resources of the last target it drew on. UI thread.
class Painter {
 public:
  Painter(const Factories& factories, TextLayouts& text, ImageAssets& images,
          const TextureFrames& textures);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Paints the list over background, in logical pixels scaled by the list's pixel ratio, on
  // a target of the list's size in device pixels. Throws qv::Error when Direct2D fails.
  PaintOutcome paint(PaintTarget& target, const graphics::DisplayList& list,
                     graphics::Color background = graphics::Color{0xFFFFFFFF});

  struct Device;  // resources made on one render target

 private:
  const Factories& factories_;
  TextLayouts& text_;
  ImageAssets& images_;
  const TextureFrames& textures_;
  std::unique_ptr<Device> device_;
  std::set<std::string> failedAssets_;  // said once, then drawn as nothing
};

}  // namespace qv::direct2d
