#pragma once

// This system's own implementations of the platform services, for tests built for both
// systems that need the real thing rather than a fake.

#include <memory>

#include "platform/preferences/preference_file_access.h"
#include "platform/secure_random.h"

#ifdef _WIN32
#include "platform/windows/bcrypt_random.h"
#include "platform/windows/win32_file_access.h"
#else
#include "platform/linux/posix_file_access.h"
#include "platform/linux/secure_random.h"
#endif

namespace qv::testing {

#ifdef _WIN32
namespace system_platform = platform::windows_platform;
using SystemFileAccess = system_platform::Win32FileAccess;
using SystemRandom = system_platform::BcryptRandom;
#else
namespace system_platform = platform::linux_platform;
using SystemFileAccess = system_platform::PosixFileAccess;
using SystemRandom = system_platform::GetrandomSource;
#endif

inline std::unique_ptr<platform::PreferenceFileAccess> systemFileAccess() {
  return std::make_unique<SystemFileAccess>();
}

inline std::unique_ptr<platform::SecureRandom> systemRandom() {
  return std::make_unique<SystemRandom>();
}

}  // namespace qv::testing
