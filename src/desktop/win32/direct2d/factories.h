#pragma once

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "desktop/win32/direct2d/com_ptr.h"

namespace qv::direct2d {

// The three system factories painting needs, made once per UI thread (which this joins to
// COM's single-threaded apartment when nobody has yet). Throws qv::Error when one is missing.
class Factories {
 public:
  Factories();
  ~Factories();
  Factories(const Factories&) = delete;
  Factories& operator=(const Factories&) = delete;

  ID2D1Factory& d2d() const { return *d2d_; }
  IDWriteFactory& dwrite() const { return *dwrite_; }
  IWICImagingFactory& wic() const { return *wic_; }

 private:
  enum class ComJoined { byUs, byOthers };
  ComJoined com_;
  ComPtr<ID2D1Factory> d2d_;
  ComPtr<IDWriteFactory> dwrite_;
  ComPtr<IWICImagingFactory> wic_;
};

}  // namespace qv::direct2d
