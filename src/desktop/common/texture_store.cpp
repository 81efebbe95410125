#include "desktop/common/texture_store.h"

#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::desktop {

TextureStore::TextureStore(runtime::EventLoop& loop, std::function<void()> requestFrame)
    : loop_(loop), shared_(std::make_shared<Shared>()) {
  shared_->requestFrame = std::move(requestFrame);
}

TextureStore::~TextureStore() = default;

std::int64_t TextureStore::registerTexture() {
  std::lock_guard lock(mutex_);
  const std::int64_t id = nextId_++;
  frames_.emplace(id, nullptr);
  return id;
}

void TextureStore::publish(std::int64_t id, TextureFrame frame) {
  validateFrame(id, frame);
  {
    std::lock_guard lock(mutex_);
    if (frames_.find(id) == frames_.end()) {
      throw StateError("texture " + std::to_string(id) + " is not registered");
    }
  }
  BgraFrame bgra = toBgra(std::move(frame));
  bgra.serial = nextSerial_++;
  auto converted = std::make_shared<const BgraFrame>(std::move(bgra));
  {
    std::lock_guard lock(mutex_);
    auto it = frames_.find(id);
    if (it == frames_.end()) return;  // unregistered meanwhile
    converted.swap(it->second);
  }
  converted.reset();  // the replaced frame is freed outside the lock
  if (!shared_->requestPosted.exchange(true)) {
    loop_.postFromAnyThread([weak = std::weak_ptr<Shared>(shared_)] {
      auto shared = weak.lock();
      if (!shared) return;
      shared->requestPosted = false;
      if (shared->requestFrame) shared->requestFrame();
    });
  }
}

void TextureStore::unregisterTexture(std::int64_t id) {
  std::shared_ptr<const BgraFrame> released;  // freed after the lock is let go
  std::lock_guard lock(mutex_);
  auto it = frames_.find(id);
  if (it == frames_.end()) return;
  released = std::move(it->second);
  frames_.erase(it);
}

std::shared_ptr<const BgraFrame> TextureStore::newestFrame(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

runtime::TimePoint TextureStore::newestFrameArrival(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = frames_.find(id);
  return it == frames_.end() || !it->second ? runtime::TimePoint{} : it->second->arrived;
}

}  // namespace qv::desktop
