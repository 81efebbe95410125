#pragma once

#include <QColor>
#include <QImage>
#include <filesystem>

#include "toolkit/graphics/display_list.h"

class QPainter;

namespace qv::desktop {

class AssetImages;
class TextureRegistry;

// Draws display lists with QPainter. Borrows the images and textures it draws from.
class DisplayListPainter {
 public:
  DisplayListPainter(AssetImages& images, const TextureRegistry& textures);

  // Paints ops in logical pixels onto a painter already scaled for the device.
  void paint(QPainter& painter, const graphics::DisplayList& list);
  // Renders the list into a new image of its size times its device pixel ratio.
  QImage render(const graphics::DisplayList& list, QColor background = Qt::white);

 private:
  AssetImages& images_;
  const TextureRegistry& textures_;
};

// Saves an image as PNG; throws qv::Error naming the path when that fails.
void savePng(const QImage& image, const std::filesystem::path& path);

}  // namespace qv::desktop
