#pragma once

#include <unknwn.h>

#include <utility>

#include "browser_plugin/webview2/adapter/hresult.h"

namespace qv::browser_plugin::webview2 {

// Owns one reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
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
    if (p) p->AddRef();
    return adopt(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For an out parameter: drops what it held.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (auto* p = std::exchange(p_, nullptr)) p->Release();
  }

  // The object's other interface; empty when it has none.
  template <class U>
  ComPtr<U> tryQuery(REFIID id) const {
    ComPtr<U> other;
    if (p_) p_->QueryInterface(id, reinterpret_cast<void**>(other.put()));
    return other;
  }
  // The object's other interface, which it must have.
  template <class U>
  ComPtr<U> query(REFIID id, const char* operation) const {
    ComPtr<U> other;
    check(p_ ? p_->QueryInterface(id, reinterpret_cast<void**>(other.put())) : E_POINTER,
          operation);
    return other;
  }

 private:
  T* p_ = nullptr;
};

// A new object of our own, holding its first reference.
template <class T, class... Args>
ComPtr<T> makeCom(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace qv::browser_plugin::webview2
