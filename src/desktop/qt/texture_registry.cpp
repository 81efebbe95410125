#include "desktop/qt/texture_registry.h"

#include <QtEndian>
#include <memory>

namespace qv::desktop {

QImage TextureRegistry::newestFrame(std::int64_t id) const {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "ARGB32 is B,G,R,A in memory only here");
  std::shared_ptr<const BgraFrame> frame = store_.newestFrame(id);
  if (!frame) return {};
  // The image shares the stored frame, which outlives an unregister while it is drawn.
  auto* keep = new std::shared_ptr<const BgraFrame>(std::move(frame));
  const BgraFrame& f = **keep;
  return QImage(
      f.pixels.data(), f.width, f.height, f.stride,
      f.alpha == Alpha::opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied,
      [](void* p) { delete static_cast<std::shared_ptr<const BgraFrame>*>(p); }, keep);
}

}  // namespace qv::desktop
