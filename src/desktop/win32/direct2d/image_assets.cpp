/*
 * Keeps decoded images by asset name; load fills the map, and bitmap and pixelSize only look
 * things up in it.
 */
#include "desktop/win32/direct2d/image_assets.h"

#include "desktop/common/asset_paths.h"
#include "desktop/win32/direct2d/image_files.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace fs = std::filesystem;

ImageAssets::ImageAssets(IWICImagingFactory& wic, fs::path root)
    : wic_(wic), root_(std::move(root)) {}

void ImageAssets::load(const std::string& asset) {
  if (images_.contains(asset)) return;
  const fs::path relative(asset);
  if (!desktop::staysInsideAssets(relative)) {
    throw Error("image asset name outside the assets: " + asset);
  }
  // Decoding comes before the insertion, so a failure leaves no entry and a later load tries
  // again.
  images_.emplace(asset, decodeImageFile(wic_, root_ / relative));
}

// The pointer is borrowed: the map keeps the reference, and callers must not release it.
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

}  // namespace qv::direct2d
