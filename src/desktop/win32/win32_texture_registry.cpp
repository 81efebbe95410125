#include "desktop/win32/win32_texture_registry.h"

namespace qv::desktop {

std::optional<FrameView> Win32TextureRegistry::newestFrame(std::int64_t id) const {
  std::shared_ptr<const BgraFrame> frame = store_.newestFrame(id);
  if (!frame) return std::nullopt;
  const BgraFrame& f = *frame;
  drawing_.push_back(std::move(frame));
  return FrameView{f.pixels.data(), f.width, f.height, f.stride, f.alpha, f.serial};
}

}  // namespace qv::desktop
