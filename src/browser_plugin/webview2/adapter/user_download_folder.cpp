/*
 * Reserves download names by creating empty files in one folder, and removes those left empty.
 * ofUser() asks the system for the folder, and reserve() refuses to work unless the folder is an
 * absolute path. A reservation is the file itself, so it outlasts the call and needs no list here.
 * When the space cannot be read, freeSpace() answers with no value instead of throwing.
 */
#include "browser_plugin/webview2/adapter/user_download_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "browser_plugin/common/file_reservation.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_error.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin::webview2 {
namespace {

using platform::windows_platform::Handle;
using platform::windows_platform::utf8FromWide;
using platform::windows_platform::wideFromUtf8;
using platform::windows_platform::win32Error;

// Takes C:\x and \\server\share; C:x, which depends on the drive's current folder, and the empty
// string fail.
bool absoluteWindowsPath(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
  return drive || share;
}

}  // namespace

UserDownloadFolder::UserDownloadFolder(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 3 && (folder_.back() == '\\' || folder_.back() == '/')) {
    folder_.pop_back();
  }
}

UserDownloadFolder UserDownloadFolder::ofUser() {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &raw);
  std::string folder = SUCCEEDED(result) && raw ? utf8FromWide(raw) : std::string();
  CoTaskMemFree(raw);
  if (folder.empty()) runtime::log("downloads: the system names no Downloads folder");
  return UserDownloadFolder(std::move(folder));
}

std::string UserDownloadFolder::reserve(const std::string& suggested) {
  if (!absoluteWindowsPath(folder_)) throw Error("No download folder: the system names none");
  // Made when missing; a folder that cannot be made fails the first reservation below.
  CreateDirectoryW(wideFromUtf8(folder_).c_str(), nullptr);
  const std::string separator = folder_.back() == '\\' ? "" : "\\";
  // The callback answers with the path once the file exists, with nothing when the name is taken,
  // and throws for other errors.
  return reserveFileName(
      folder_, suggested, FileNames::windows,
      [&](const std::string& name) -> std::optional<std::string> {
        std::string path = folder_ + separator + name;
        Handle file(CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) return path;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
        throw win32Error("Cannot create " + path, error);
      });
}

void UserDownloadFolder::release(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return;
  // The size comes in two halves: exactly 4 GiB has a low half of 0 and a high half of 1.
  if (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0) return;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  if (!DeleteFileW(wide.c_str())) {
    runtime::log("downloads: could not remove the empty ", path, ": ",
                 platform::windows_platform::win32ErrorText(GetLastError()));
  }
}

std::optional<std::uint64_t> UserDownloadFolder::freeSpace() {
  ULARGE_INTEGER available{};
  // Counts what this user may use, which a quota can make less than the disk's free space.
  if (!GetDiskFreeSpaceExW(wideFromUtf8(folder_).c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return available.QuadPart;
}

}  // namespace qv::browser_plugin::webview2
