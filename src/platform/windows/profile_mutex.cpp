#include "platform/windows/profile_mutex.h"

#include "platform/windows/wide_text.h"

namespace qv::platform::windows_platform {

std::unique_ptr<ProfileMutex> ProfileMutex::claim(const std::string& name) {
  // "Local\": the user's own session, where another user's program cannot take the name.
  const std::wstring full = L"Local\\" + wideFromUtf8(name);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, full.c_str());
  const DWORD code = GetLastError();
  if (mutex == nullptr) throw win32Error("Cannot make the profile's mutex", code);
  if (code == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return nullptr;
  }
  return std::unique_ptr<ProfileMutex>(new ProfileMutex(mutex));
}

}  // namespace qv::platform::windows_platform
