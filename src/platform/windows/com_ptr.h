#pragma once

// Ownership of COM objects for every Windows module (mingw has neither WRL nor ATL).

#include <unknwn.h>

#include <utility>

namespace qv::com {

// Owns one reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller already holds.
  static ComPtr adopt(T* p) {
    ComPtr owned;
    owned.p_ = p;
    return owned;
  }
  // Adds a reference of its own.
  static ComPtr share(T* p) {
    if (p != nullptr) p->AddRef();
    return adopt(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void reset() {
    if (auto* p = std::exchange(p_, nullptr)) p->Release();
  }
  // For an out parameter: drops what it held first.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

  // The object's other interface; empty when it has none.
  template <class U>
  ComPtr<U> tryQuery(REFIID id) const {
    ComPtr<U> other;
    if (p_ != nullptr) p_->QueryInterface(id, other.putVoid());
    return other;
  }
  template <class U>
  ComPtr<U> as() const {
    return tryQuery<U>(__uuidof(U));
  }

 private:
  T* p_ = nullptr;
};

}  // namespace qv::com
