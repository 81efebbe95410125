#pragma once

#include <memory>
#include <string>

#include "platform/windows/win32_error.h"

namespace qv::platform::windows_platform {

// One program per profile, so that two never share one WebView2 profile: the first start
// owns a named mutex in the user's session; a later start finds it taken.
class ProfileMutex {
 public:
  // Absent when another program of this session holds `name`. Throws Error when the mutex
  // cannot be made.
  static std::unique_ptr<ProfileMutex> claim(const std::string& name);

 private:
  explicit ProfileMutex(HANDLE mutex) : mutex_(mutex) {}
  Handle mutex_;
};

}  // namespace qv::platform::windows_platform
