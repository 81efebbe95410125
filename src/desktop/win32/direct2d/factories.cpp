/*
 * Joins the thread to COM, makes the Direct2D, DirectWrite and WIC factories, and undoes both in
 * reverse order. The pointers are reset by hand because member destructors would run only after
 * CoUninitialize.
 */
#include "desktop/win32/direct2d/factories.h"

#include <objbase.h>

namespace qv::direct2d {

Factories::Factories() {
  // A failure here, as when the thread already joined another kind of apartment, is not fatal: it
  // only means that no CoUninitialize is owed.
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE: already joined by us earlier, and it still counts one more CoUninitialize.
  com_ = SUCCEEDED(joined) ? ComJoined::byUs : ComJoined::byOthers;
  try {
    throwIfFailed(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory),
                                    nullptr, d2d_.putVoid()),
                  "creating the Direct2D factory");
    throwIfFailed(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(dwrite_.put())),
                  "creating the DirectWrite factory");
    throwIfFailed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   __uuidof(IWICImagingFactory), wic_.putVoid()),
                  "creating the WIC imaging factory");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws.
    wic_.reset();
    dwrite_.reset();
    d2d_.reset();
    if (com_ == ComJoined::byUs) CoUninitialize();
    throw;
  }
}

Factories::~Factories() {
  wic_.reset();
  dwrite_.reset();
  d2d_.reset();
  if (com_ == ComJoined::byUs) CoUninitialize();
}

}  // namespace qv::direct2d
