#include "desktop/win32/direct2d/image_assets.h"

#include <algorithm>

#include "desktop/win32/direct2d/image_files.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace fs = std::filesystem;

ImageAssets::ImageAssets(IWICImagingFactory& wic, fs::path root)
    : wic_(wic), root_(std::move(root)) {}

void ImageAssets::load(const std::string& asset) {
  if (images_.contains(asset)) return;
  const fs::path relative(asset);
  const bool inside = !relative.empty() && !relative.has_root_path() &&
                      std::none_of(relative.begin(), relative.end(),
                                   [](const fs::path& part) { return part == ".."; });
  if (!inside) throw Error("image asset name outside the assets: " + asset);
  images_.emplace(asset, decodeImageFile(wic_, root_ / relative));
}

IWICBitmap* ImageAssets::bitmap(const std::string& asset) const {
  auto it = images_.find(asset);
  return it != images_.end() ? it->second.get() : nullptr;
}

std::optional<graphics::Size> ImageAssets::pixelSize(const std::string& asset) const {
  IWICBitmap* image = bitmap(asset);
  UINT w = 0, h = 0;
  if (image == nullptr || FAILED(image->GetSize(&w, &h))) return std::nullopt;
  return graphics::Size{static_cast<double>(w), static_cast<double>(h)};
}

graphics::Rect fitWhole(graphics::Size image, graphics::Rect box) {
  if (image.width <= 0 || image.height <= 0 || box.width <= 0 || box.height <= 0) {
    return {box.left, box.top, 0, 0};
  }
  const double scale = std::min(box.width / image.width, box.height / image.height);
  const double w = image.width * scale;
  const double h = image.height * scale;
  return {box.left + (box.width - w) / 2, box.top + (box.height - h) / 2, w, h};
}

}  // namespace qv::direct2d
