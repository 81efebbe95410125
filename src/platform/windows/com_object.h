#pragma once

#include <unknwn.h>

#include <atomic>

namespace qv::com {

// The reference count of an object of ours that implements the COM interfaces given; the
// object answers QueryInterface itself. It is created with one reference (ComPtr::adopt takes
// it over) and deletes itself when the last one goes.
template <class... Interfaces>
class RefCounted : public Interfaces... {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  // The system may call from threads of its own.
  std::atomic<ULONG> references_{1};
};

// The IUnknown side of an object of ours that implements one COM interface, for every Windows
// module.
template <class Interface, const IID& kInterfaceId>
class ComObject : public RefCounted<Interface> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kInterfaceId)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  ComObject() = default;
};

}  // namespace qv::com
