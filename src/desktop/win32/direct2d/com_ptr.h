#pragma once

#include <unknwn.h>

#include <string>
#include <utility>

namespace qv::direct2d {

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
    ComPtr c;
    c.p_ = p;
    return c;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  // For out-parameters: drops the current object first.
  T** put() {
    reset();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

  // The same object seen through another of its interfaces; empty when it has none.
  template <class U>
  ComPtr<U> as() const {
    ComPtr<U> other;
    if (p_ != nullptr) p_->QueryInterface(__uuidof(U), other.putVoid());
    return other;
  }

 private:
  T* p_ = nullptr;
};

// Throws qv::Error "<what> failed (HRESULT 0x...)" when hr is a failure.
void throwIfFailed(HRESULT hr, const std::string& what);

}  // namespace qv::direct2d
