#include "desktop/win32/win32_texture_registry.h"

namespace qv::desktop {

std::optional<direct2d::BgraFrame> Win32TextureRegistry::newestFrame(std::int64_t id) const {
  std::shared_ptr<const BgraFrame> frame = store_.newestFrame(id);
  if (!frame) return std::nullopt;
  const BgraFrame& f = *frame;
  drawing_.push_back(std::move(frame));
  // Opaque frames carry 0xff alpha, so premultiplied is right for both kinds.
  return direct2d::BgraFrame{f.pixels.data(), f.width, f.height, f.stride, f.serial};
}

}  // namespace qv::desktop
