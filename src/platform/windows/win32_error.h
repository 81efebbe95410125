#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {

// Windows' own text for an error code, in UTF-8, with the code: "Access is denied. (5)".
std::string win32ErrorText(DWORD code);

// "<what>: <text of code>".
Error win32Error(std::string_view what, DWORD code);

// Owns one kernel handle; INVALID_HANDLE_VALUE and null both mean none.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle) {
    close();
    handle_ = handle;
  }
  // Closes now; false when closing failed.
  bool close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return ok;
  }

 private:
  HANDLE handle_;
};

}  // namespace qv::platform::windows_platform
