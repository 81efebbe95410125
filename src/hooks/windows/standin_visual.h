#pragma once

// What the stand-in runtime of the tests learns from a visual of the stand-in composition
// tree: where the tree has put it and whether it is in the tree, as of the last commit. The
// real runtime reads this from DirectComposition itself; without one the stand-in asks here.

#include <unknwn.h>

namespace qv::hooks {

// IDCompositionVisual's own id, which mingw's dcomp.h leaves out of __uuidof.
inline constexpr IID kCompositionVisualId = {
    0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};

// {6c1d7f52-3b8e-4f0a-9d61-2e7a4c95b018}
inline constexpr IID kStandInVisualId = {
    0x6c1d7f52, 0x3b8e, 0x4f0a, {0x9d, 0x61, 0x2e, 0x7a, 0x4c, 0x95, 0xb0, 0x18}};

struct IQvStandInVisual : public IUnknown {
  // The visual's place in its parent's coordinates, summed up to the root.
  virtual HRESULT STDMETHODCALLTYPE GetOffset(float* x, float* y) = 0;
  // TRUE when its chain of parents reaches the root layer.
  virtual HRESULT STDMETHODCALLTYPE IsAttached(BOOL* attached) = 0;
};

}  // namespace qv::hooks
