/*
 * Turns a failed HRESULT into an exception whose text carries the code as eight hexadecimal
 * digits.
 */
#include "desktop/win32/direct2d/com_ptr.h"

#include <cstdio>

#include "toolkit/runtime/errors.h"

namespace qv::direct2d {

void throwIfFailed(HRESULT hr, const std::string& what) {
  if (SUCCEEDED(hr)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  throw Error(what + " failed (HRESULT " + code + ")");
}

}  // namespace qv::direct2d
