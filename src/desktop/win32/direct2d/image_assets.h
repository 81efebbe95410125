#pragma once

#include <wincodec.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "desktop/common/asset_paths.h"
#include "desktop/win32/direct2d/com_ptr.h"
#include "toolkit/graphics/geometry.h"

namespace qv::direct2d {

// Image assets by name ("assets/branding/logo_dark.png") under one folder, decoded once and
// kept. UI thread.
class ImageAssets {
 public:
  ImageAssets(IWICImagingFactory& wic, std::filesystem::path root);

  // Decodes the asset unless done before. Throws qv::Error naming the file when it is
  // missing or undecodable, and for names that leave the folder.
  void load(const std::string& asset);
  // The decoded image; null when it is not loaded.
  IWICBitmap* bitmap(const std::string& asset) const;
  // The size in pixels of a loaded image, for layout by aspect ratio.
  std::optional<graphics::Size> pixelSize(const std::string& asset) const;

 private:
  IWICImagingFactory& wic_;
  std::filesystem::path root_;
  std::map<std::string, ComPtr<IWICBitmap>> images_;
};

}  // namespace qv::direct2d
