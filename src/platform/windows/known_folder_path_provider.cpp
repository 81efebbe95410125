/*
 * Works out the program's folder under the user's application data folder. fromSystem asks the
 * shell for the base and passes it to the public constructor, so a base from either way meets the
 * same test for an absolute path. The folder is named here, not created.
 */
#include "platform/windows/known_folder_path_provider.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/path_text.h"
#include "platform/windows/win32_error.h"

namespace qv::platform::windows_platform {

KnownFolderPathProvider::KnownFolderPathProvider(const std::filesystem::path& base) {
  if (base.empty() || !base.is_absolute()) {
    throw Error("no per-user data folder: the application data folder " + quotedPath(base) +
                " is not an absolute path");
  }
  folder_ = base / kAppFolderName;
}

KnownFolderPathProvider KnownFolderPathProvider::fromSystem() {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
  std::filesystem::path base;
  if (SUCCEEDED(result) && raw) base = raw;
  // Freed before the failure is thrown, since a throw first would leak it. A success without a
  // path leaves the base empty, which the constructor refuses.
  CoTaskMemFree(raw);
  if (FAILED(result)) {
    throw win32Error("no per-user data folder: the shell has no application data folder",
                     static_cast<DWORD>(result));
  }
  return KnownFolderPathProvider(base);
}

}  // namespace qv::platform::windows_platform
