#pragma once

#include <unknwn.h>

#include <atomic>

namespace qv::com {

// The IUnknown side of an object of ours that implements one COM interface, for every Windows
// module. It is created with one reference (ComPtr::adopt takes it over) and deletes itself
// when the last one goes.
template <class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kInterfaceId)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  // The system may call from threads of its own.
  std::atomic<ULONG> references_{1};
};

}  // namespace qv::com
