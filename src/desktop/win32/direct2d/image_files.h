#pragma once

#include <wincodec.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "desktop/win32/direct2d/com_ptr.h"

namespace qv::direct2d {

// Pixels in memory order B, G, R, A, premultiplied, read as 0xAARRGGBB words.
struct BgraImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // rows top first, no padding

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The image file decoded whole into memory as premultiplied BGRA. Throws qv::Error naming
// the file when it is missing or cannot be decoded.
ComPtr<IWICBitmap> decodeImageFile(IWICImagingFactory& wic, const std::filesystem::path& file);
BgraImage readPixels(IWICBitmapSource& source);
BgraImage readPng(IWICImagingFactory& wic, const std::filesystem::path& file);
// Throws qv::Error naming the file when it cannot be written.
void writePng(IWICImagingFactory& wic, const BgraImage& image, const std::filesystem::path& file);

}  // namespace qv::direct2d
