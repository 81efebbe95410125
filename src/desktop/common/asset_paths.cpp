/*
 * Checks asset names by their text alone, without touching the disk, and computes where an image
 * fits in a box.
 */
#include "desktop/common/asset_paths.h"

#include <algorithm>

namespace qv::desktop {

bool staysInsideAssets(const std::filesystem::path& name) {
  // Whole parts are compared: "a..b" passes, "a/../b" does not.
  return !name.empty() && !name.has_root_path() &&
         std::none_of(name.begin(), name.end(),
                      [](const std::filesystem::path& part) { return part == ".."; });
}

graphics::Rect fitWhole(graphics::Size image, graphics::Rect box) {
  if (image.width <= 0 || image.height <= 0 || box.width <= 0 || box.height <= 0) {
    return {box.left, box.top, 0, 0};
  }
  // The smaller ratio wins: 200x100 in a 100x100 box scales by 0.5 to 100x50, 25 below the top.
  const double scale = std::min(box.width / image.width, box.height / image.height);
  const double w = image.width * scale;
  const double h = image.height * scale;
  return {box.left + (box.width - w) / 2, box.top + (box.height - h) / 2, w, h};
}

}  // namespace qv::desktop
