#pragma once

#include <string>

#include "platform/windows/com_ptr.h"

namespace qv::direct2d {

template <class T>
using ComPtr = com::ComPtr<T>;

// Throws qv::Error "<what> failed (HRESULT 0x...)" when hr is a failure.
void throwIfFailed(HRESULT hr, const std::string& what);

}  // namespace qv::direct2d
