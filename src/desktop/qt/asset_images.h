#pragma once

#include <QImage>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "desktop/common/asset_paths.h"
#include "toolkit/graphics/geometry.h"

namespace qv::desktop {

// Image assets by name ("assets/branding/logo_dark.png"), decoded once and kept. UI thread.
class AssetImages {
 public:
  // Names resolve under root when given, else with findResource.
  explicit AssetImages(std::optional<std::filesystem::path> root = std::nullopt);

  // The decoded image; null when the asset is missing or undecodable (said once on stderr).
  const QImage& image(const std::string& asset);
  // The image's size in pixels, for layout by aspect ratio.
  std::optional<graphics::Size> imageSize(const std::string& asset);

 private:
  std::optional<std::filesystem::path> root_;
  std::map<std::string, QImage> images_;
};

}  // namespace qv::desktop
