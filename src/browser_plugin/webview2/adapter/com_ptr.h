#pragma once

#include <utility>

#include "browser_plugin/webview2/adapter/hresult.h"
#include "platform/windows/com_object.h"
#include "platform/windows/com_ptr.h"

namespace qv::browser_plugin::webview2 {

template <class T>
using ComPtr = com::ComPtr<T>;
using com::ComObject;

// The object's other interface, which it must have.
template <class U, class T>
ComPtr<U> query(const ComPtr<T>& object, REFIID id, const char* operation) {
  ComPtr<U> other;
  check(object ? object->QueryInterface(id, other.putVoid()) : E_POINTER, operation);
  return other;
}

// A new object of our own, holding its first reference.
template <class T, class... Args>
ComPtr<T> makeCom(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace qv::browser_plugin::webview2
