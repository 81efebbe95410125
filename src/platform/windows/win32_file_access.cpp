/*
 * Reads a whole file into memory up to a size limit, and replaces a file by renaming a finished
 * temporary one over it. A missing file reads as nothing; other read failures throw. Writing keeps
 * a strict order: folder, temporary file, data, flush, close, rename. If a step after the creation
 * fails, the temporary file is deleted and the exception goes on to the caller.
 */
#include "platform/windows/win32_file_access.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/path_text.h"
#include "platform/windows/owner_only_security.h"
#include "platform/windows/win32_error.h"

namespace qv::platform::windows_platform {
namespace {

// The same words as on Linux, so that a message reads alike on both systems.
constexpr const char* kIsAFolder = "Is a directory";

Error fileError(const std::string& what, const std::filesystem::path& path, DWORD code) {
  return win32Error(what + " " + quotedPath(path), code);
}

bool isFolder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Missing parents get default security; the owner-only descriptor goes on the last folder alone.
// An error in making the parents is not looked at, because CreateDirectoryW then fails too and
// reports it.
void ensureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  OwnerOnlySecurity security(SecuredObject::folder);
  if (!CreateDirectoryW(folder.c_str(), security.attributes())) {
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) throw fileError("Cannot create the folder", folder, code);
  }
}

// A name of its own for each write of this process; a name left by a killed process that
// had the same id is skipped by the caller.
std::filesystem::path temporaryName(const std::filesystem::path& path) {
  // Atomic, so that threads writing at once get different names. In process 42 the first name ends
  // in "42-0" and the next in "42-1".
  static std::atomic<unsigned> counter{0};
  auto name = path.filename().wstring() + std::filesystem::path(kTemporaryInfix).wstring() +
              std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
  return path.parent_path() / name;
}

void writeAll(HANDLE file, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so the data goes in pieces of at most 1 GiB: 2.5 GiB takes at
    // least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
      throw fileError("Cannot write", path, GetLastError());
    }
    // Moves on by what was really written, which may be less than the chunk.
    bytes = bytes.subspan(written);
  }
}

}  // namespace

std::optional<std::string> Win32FileAccess::read(const std::filesystem::path& path,
                                                 std::size_t maxSize) const {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    // Saved first, because the call in isFolder can overwrite the thread's last error.
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    // CreateFileW without backup semantics refuses a folder with a plain access error, so the
    // attributes are asked for a clearer reason.
    if (isFolder(path)) throw Error(kIsAFolder);
    throw Error(win32ErrorText(code));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) throw Error(win32ErrorText(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw Error(kIsAFolder);
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw Error("Not a regular file");
  // The cast comes before the shift because a DWORD has only 32 bits: high 1 and low 0 give
  // 4294967296.
  const auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxSize) throw FileTooLarge();

  std::string bytes;
  char buffer[8192];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      throw Error(win32ErrorText(GetLastError()));
    }
    // A successful read of 0 bytes is the end of the file.
    if (n == 0) break;
    // The file may grow while it is read.
    if (bytes.size() + n > maxSize) throw FileTooLarge();
    bytes.append(buffer, n);
  }
  return bytes;
}

void Win32FileAccess::writeAtomically(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes) const {
  // A bare file name has an empty parent path; "./" in front gives ensureFolder a folder to work
  // with.
  const auto target = path.has_parent_path() ? path : std::filesystem::path(".") / path;
  const auto folder = target.parent_path();
  ensureFolder(folder);

  OwnerOnlySecurity security(SecuredObject::file);
  std::filesystem::path temporary;
  Handle file;
  // Starts as "exists" to enter the loop. Only a taken name leads to another try; success or a
  // different error ends it, and after 100 taken names this code is the one reported.
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
    temporary = temporaryName(target);
    // CREATE_NEW never opens a file that is already there, and share mode 0 keeps others from
    // opening this one while it is written.
    file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, security.attributes(),
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    code = file.valid() ? ERROR_SUCCESS : GetLastError();
  }
  if (!file.valid()) throw fileError("Cannot create a temporary file in", folder, code);
  try {
    writeAll(file.get(), bytes, temporary);
    if (!FlushFileBuffers(file.get())) throw fileError("Cannot flush", temporary, GetLastError());
    // The handle shares nothing, so it has to be closed before the file can be renamed.
    if (!file.close()) throw fileError("Cannot close", temporary, GetLastError());
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw fileError("Cannot replace", target, GetLastError());
    }
  } catch (...) {
    // DeleteFileW would fail while the handle is open. If it was closed above, this call does
    // nothing.
    file.close();
    DeleteFileW(temporary.c_str());
    throw;
  }
}

}  // namespace qv::platform::windows_platform
