/*
 * Asks Windows for the running program's path and returns its folder, retrying with a bigger
 * buffer until the path fits.
 */
#include "desktop/win32/direct2d/program_folder.h"

#include <windows.h>

#include <string>

#include "toolkit/runtime/errors.h"

namespace qv::direct2d {

std::filesystem::path programFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) throw Error("could not find the program's own file");
    // A truncated path reports the whole buffer size, so only a smaller n is complete.
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);  // truncated: a long path
  }
}

}  // namespace qv::direct2d
