#pragma once

// Pictures as the engine's screencast sends them, for the plugin's tests.

#include <turbojpeg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser_plugin/chromium/base64.h"

namespace qv::browser_plugin::testing {

// A width x height JPEG of pure red, in base64.
inline std::string jpegBase64(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 0);
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
  std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return encodeBase64(bytes);
}

}  // namespace qv::browser_plugin::testing
