/*
 * Finds, decodes and caches images by asset name; imageSize goes through the same cache, so asking
 * for a size also decodes the image.
 */
#include "desktop/qt/asset_images.h"

#include "desktop/qt/resources.h"
#include "toolkit/runtime/log.h"

namespace qv::desktop {
namespace fs = std::filesystem;

AssetImages::AssetImages(std::optional<fs::path> root) : root_(std::move(root)) {}

const QImage& AssetImages::image(const std::string& asset) {
  auto it = images_.find(asset);
  if (it != images_.end()) return it->second;
  std::optional<fs::path> file = root_ ? findUnder(*root_, asset) : findResource(asset);
  QImage decoded;
  if (!file) {
    runtime::log("image asset ", asset, " not found");
  } else if (!decoded.load(QString::fromStdString(file->string()))) {
    runtime::log("image asset ", *file, " could not be decoded");
  }
  // A failed image is stored as null too, so it is neither sought nor logged again. Insertion
  // leaves a map's other entries in place, so references returned earlier stay valid.
  return images_.emplace(asset, std::move(decoded)).first->second;
}

std::optional<graphics::Size> AssetImages::imageSize(const std::string& asset) {
  const QImage& img = image(asset);
  if (img.isNull()) return std::nullopt;
  return graphics::Size{static_cast<double>(img.width()), static_cast<double>(img.height())};
}

}  // namespace qv::desktop
