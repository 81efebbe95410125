/*
 * Writes the program's ID into a shortcut file once a chain of checks has passed.
 * stampShortcutCommand finds the Programs folder and the program's own file and hands them to
 * stampShortcut, which judges the path's text, then the file's attributes, its real place and its
 * target, and writes after that. The saved file is loaded afresh to see whether the ID stayed. A
 * ShortcutRefused means the shortcut was turned down, another exception that a step failed, and
 * the command turns the two into different exit statuses.
 */
#include "platform/windows/identity/shortcut_identity.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/path_text.h"
#include "platform/windows/com_ptr.h"
#include "platform/windows/identity/app_user_model_id.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_error.h"
#include "platform/windows_device_names.h"
#include "toolkit/runtime/log.h"

namespace qv::platform::windows_platform {
namespace {

// Longer paths than this are no shortcut the installer makes.
constexpr std::size_t kMaxPathLength = 1024;

// Equal length is asked first, so the int casts and the system's comparison see two texts of one
// size. Two empty texts are equal without the call, because an empty view may hold a null pointer.
bool sameNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         (a.empty() || CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL);
}

bool driveAbsolute(std::wstring_view path) {
  return path.size() >= 3 &&
         ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && path[2] == L'\\';
}

// The names after "X:\"; an empty name where two backslashes meet or one ends the path.
std::vector<std::wstring_view> names(std::wstring_view path) {
  // PATH must have passed driveAbsolute, since substr(3) throws on a shorter text. "C:\a\\b" gives
  // "a", "" and "b"; "C:\" gives one empty name.
  std::vector<std::wstring_view> parts;
  std::wstring_view rest = path.substr(3);
  while (true) {
    const auto slash = rest.find(L'\\');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::wstring_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

// The empty test comes first because back() needs a character. "." and ".." are tested before the
// trailing dot, which would match them too but with a less exact message.
std::string nameProblem(std::wstring_view name) {
  if (name.empty()) return "the path has an empty name (a doubled or trailing backslash)";
  if (name == L"." || name == L"..") return "the path goes through '.' or '..'";
  if (name.find(L':') != std::wstring_view::npos) return "the path names a stream (':')";
  if (name.back() == L'.' || name.back() == L' ') {
    return "the path has a name ending in a dot or a space";
  }
  if (isWindowsDeviceName(utf8FromWide(name)))
    return "the path names a device (CON, NUL, COM1 and the like)";
  return {};
}

std::string hresultText(HRESULT result) {
  // "0x", eight digits and the terminator take 11 of the 16 characters.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
  return code;
}

// Where PATH really is, links on the way followed: "C:\...". Empty when the system cannot
// say, which refuses the path.
std::wstring realPlace(const std::filesystem::path& path) {
  // Asks for the attributes alone and shares every access, so that a program which has the file
  // open seldom stands in the way. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, as the
  // Programs folder is one. Without FILE_FLAG_OPEN_REPARSE_POINT the open follows links, which is
  // what makes the answer the real place.
  const Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return {};
  std::wstring text(MAX_PATH, L'\0');
  // The first attempt offers MAX_PATH units. If that is too small, the call returns the size it
  // needs with the terminator counted, and the second attempt offers just that. On success the
  // terminator is not counted, so a length below the buffer's size tells the two cases apart.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), text.data(), static_cast<DWORD>(text.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      constexpr std::wstring_view kLong = L"\\\\?\\";
      // "\\?\C:\Users" becomes "C:\Users". Another form, such as "\\?\UNC\server\share", keeps its
      // prefix, and strictlyInside then refuses it as not being on a drive.
      if (text.starts_with(kLong) && driveAbsolute(std::wstring_view(text).substr(4))) {
        text.erase(0, kLong.size());
      }
      while (text.size() > 3 && text.back() == L'\\') text.pop_back();
      return text;
    }
    text.assign(length, L'\0');
  }
  return {};
}

bool strictlyInside(std::wstring_view file, std::wstring_view folder) {
  // FOLDER must come without a trailing backslash, as realPlace returns it. For the folder "C:\P",
  // "C:\P\a.lnk" has its backslash at index 4 and passes, while "C:\P2\a.lnk" has '2' there and
  // fails. An empty text from realPlace fails driveAbsolute, so an unknown place is never inside.
  return driveAbsolute(file) && driveAbsolute(folder) && file.size() > folder.size() + 1 &&
         file[folder.size()] == L'\\' && sameNoCase(file.substr(0, folder.size()), folder);
}

// COM must be initialised on the calling thread, as CoCreateInstance needs it. A shell without the
// object is an Error, a file the shell cannot load a ShortcutRefused, so the command reports the
// two with different statuses.
com::ComPtr<IShellLinkW> loadShortcut(const std::filesystem::path& shortcut, DWORD mode) {
  com::ComPtr<IShellLinkW> link;
  const HRESULT made = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, link.putVoid());
  if (FAILED(made)) throw Error("the shell has no shortcut object (" + hresultText(made) + ")");
  const auto file = link.tryQuery<IPersistFile>(IID_IPersistFile);
  if (!file) throw Error("the shell's shortcut object cannot load files");
  const HRESULT loaded = file->Load(shortcut.c_str(), mode);
  if (FAILED(loaded)) {
    throw ShortcutRefused(quotedPath(shortcut) + " is no shortcut the shell can read (" +
                          hresultText(loaded) + ")");
  }
  return link;
}

// The shortcut's ID: nullopt when the shell cannot read properties of shortcuts.
std::optional<std::wstring> shortcutId(const com::ComPtr<IShellLinkW>& link) {
  const auto store = link.tryQuery<IPropertyStore>(IID_IPropertyStore);
  if (!store) return std::nullopt;
  PROPVARIANT value;
  PropVariantInit(&value);
  const HRESULT read = store->GetValue(PKEY_AppUserModel_ID, &value);
  // Told apart from the other failures: the shell lacks the feature, which says nothing about this
  // shortcut. stampShortcut still writes then, and reports the result as unverified.
  if (read == E_NOTIMPL) return std::nullopt;
  if (FAILED(read)) {
    throw Error("the shortcut's properties cannot be read (" + hresultText(read) + ")");
  }
  std::wstring id;
  // A shortcut without the ID yields an empty variant and no failure, so the result is an empty
  // string, which is not the same as nullopt. The text is copied here because PropVariantClear
  // frees it.
  if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) id = value.pwszVal;
  PropVariantClear(&value);
  return id;
}

}  // namespace

std::string shortcutPathProblem(std::wstring_view path, std::wstring_view programs) {
  if (path.empty()) return "no shortcut path";
  if (path.size() > kMaxPathLength) return "the path is longer than 1024 characters";
  for (const wchar_t c : path) {
    if (c < 0x20 || c == 0x7f) return "the path holds a control character";
    // ':' and the backslash are not in this list, since "C:\" needs both; nameProblem refuses a
    // ':' further on.
    if (std::wstring_view(L"<>\"|?*/").find(c) != std::wstring_view::npos) {
      return "the path holds a character Windows does not allow in names, or a '/'";
    }
  }
  if (!driveAbsolute(path)) return "the path is not an absolute path on a drive (C:\\...)";
  const auto parts = names(path);
  for (const auto name : parts) {
    if (auto problem = nameProblem(name); !problem.empty()) return problem;
  }
  const std::wstring_view file = parts.back();
  // More than four characters, so that a file called just ".lnk" does not pass.
  if (file.size() <= 4 || !sameNoCase(file.substr(file.size() - 4), L".lnk")) {
    return "the path does not name a shortcut (.lnk) file";
  }
  // "C:\Programs\" loses its last backslash, which names would turn into an empty last name. A
  // bare "C:\" keeps its own, or it would no longer be absolute.
  std::wstring_view folder = programs;
  while (folder.size() > 3 && folder.back() == L'\\') folder.remove_suffix(1);
  if (!driveAbsolute(folder)) return "the Programs folder is not an absolute path on a drive";
  // For a bare "C:\" names would return one empty name that no part of PATH equals; the empty list
  // lets every file on that drive count as inside.
  const auto folderParts = folder.size() == 3 ? std::vector<std::wstring_view>{} : names(folder);
  // Compares whole names, not a text prefix. With the folder "C:\P", "C:\P\Sub\a.lnk" has three
  // names against one and the first agrees; "C:\P2\a.lnk" fails at the first. The file needs at
  // least one name more than the folder, so the folder itself is not inside.
  bool inside =
      sameNoCase(path.substr(0, 3), folder.substr(0, 3)) && parts.size() > folderParts.size();
  for (std::size_t i = 0; inside && i < folderParts.size(); ++i) {
    inside = sameNoCase(parts[i], folderParts[i]);
  }
  if (!inside) {
    return "the shortcut is not inside the Start menu's Programs folder \"" + utf8FromWide(folder) +
           "\"";
  }
  return {};
}

StampOutcome stampShortcut(const std::filesystem::path& shortcut,
                           const std::filesystem::path& programs,
                           const std::filesystem::path& program) {
  // The text is judged before a system call touches the path, so a device name or a stream is
  // never opened.
  if (auto problem = shortcutPathProblem(shortcut.native(), programs.native()); !problem.empty()) {
    throw ShortcutRefused(problem);
  }
  const DWORD attributes = GetFileAttributesW(shortcut.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    throw ShortcutRefused(quotedPath(shortcut) +
                          " cannot be found: " + win32ErrorText(GetLastError()));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw ShortcutRefused(quotedPath(shortcut) + " is a folder");
  }
  // GetFileAttributesW does not follow a link at the end of the path, so the link shows its own
  // attributes here. Links among the folders above it are left to realPlace.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    throw ShortcutRefused(quotedPath(shortcut) + " is a link to another file");
  }
  // A linked folder on the way could lead out of the Start menu: where the file really is
  // must be inside where the Programs folder really is.
  const std::wstring realShortcut = realPlace(shortcut);
  // The Programs folder is resolved too: it may itself be reached through a link, and a resolved
  // path compared with an unresolved one would not match.
  const std::wstring realPrograms = realPlace(programs);
  if (!strictlyInside(realShortcut, realPrograms)) {
    throw ShortcutRefused(quotedPath(shortcut) + " really lies at " + quotedPath(realShortcut) +
                          ", outside the Programs folder " + quotedPath(realPrograms));
  }

  // Opened for writing because this same object is changed and saved below.
  const auto link = loadShortcut(shortcut, STGM_READWRITE);
  // Room for the longest path Windows knows, with its terminator. The zeros matter when GetPath
  // fails: the refusal below still quotes the array as a terminated text.
  std::array<wchar_t, 32768> target{};
  const HRESULT got =
      link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH);
  // SLGP_RAWPATH returns the target as stored, which may hold environment variables. realPlace
  // expands none, so a target it cannot open comes back empty and is refused.
  const std::wstring realTarget =
      SUCCEEDED(got) && target[0] != L'\0' ? realPlace(target.data()) : std::wstring();
  const std::wstring realProgram = realPlace(program);
  // Both sides are real places, so two spellings of one file agree. The empty tests are needed
  // because two failed lookups would otherwise compare equal.
  if (realTarget.empty() || realProgram.empty() || !sameNoCase(realTarget, realProgram)) {
    throw ShortcutRefused(quotedPath(shortcut) + " starts " + quotedPath(target.data()) +
                          ", not this program " + quotedPath(program));
  }

  // A nullopt is not equal to the ID, so where the shell cannot read properties the shortcut is
  // written on each run.
  if (shortcutId(link) == std::wstring(kAppUserModelId)) return StampOutcome::kAlreadyStamped;
  const auto store = link.tryQuery<IPropertyStore>(IID_IPropertyStore);
  if (!store) throw Error("the shell's shortcuts have no properties to write");
  // Must not go to PropVariantClear: that would free pwszVal, which points at a constant and not
  // at COM's memory.
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  // SetValue copies the text.
  value.pwszVal = const_cast<wchar_t*>(kAppUserModelId);
  const HRESULT set = store->SetValue(PKEY_AppUserModel_ID, value);
  if (FAILED(set)) throw Error("the shortcut refused the ID (" + hresultText(set) + ")");
  // The order is fixed: SetValue and Commit change the shortcut object in memory, and Save puts
  // that object into the file.
  const HRESULT committed = store->Commit();
  if (FAILED(committed)) {
    throw Error("the shortcut's properties cannot be kept (" + hresultText(committed) + ")");
  }
  const HRESULT saved = link.tryQuery<IPersistFile>(IID_IPersistFile)->Save(shortcut.c_str(), TRUE);
  if (FAILED(saved)) {
    throw Error(quotedPath(shortcut) + " cannot be written (" + hresultText(saved) + ")");
  }

  // A new object is loaded from the file, since asking LINK would show what memory holds, not what
  // was saved.
  const auto written = shortcutId(loadShortcut(shortcut, STGM_READ));
  if (!written) return StampOutcome::kStampedUnverified;
  // A missing ID reads back as an empty string and ends here too. The file has been saved by then
  // and is not put back.
  if (*written != kAppUserModelId) {
    throw Error(quotedPath(shortcut) + " did not keep the ID: it reads back \"" +
                utf8FromWide(*written) + "\"");
  }
  return StampOutcome::kStamped;
}

int stampShortcutCommand(const std::wstring& path) {
  const std::filesystem::path shortcut(path);
  try {
    PWSTR raw = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &raw);
    const std::filesystem::path programs = SUCCEEDED(found) && raw ? raw : L"";
    // The buffer must be freed whether the call succeeded or not; CoTaskMemFree accepts null.
    CoTaskMemFree(raw);
    if (programs.empty()) {
      throw Error("the user has no Start-menu Programs folder (" + hresultText(found) + ")");
    }
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // When the path does not fit, the call cuts it off and returns the buffer's full size, so that
    // length counts as a failure as well.
    if (length == 0 || length >= self.size()) {
      throw win32Error("the program cannot find its own file", GetLastError());
    }
    self.resize(length);
    const std::string id = utf8FromWide(kAppUserModelId);
    switch (stampShortcut(shortcut, programs, self)) {
      case StampOutcome::kStamped:
        runtime::log("the shortcut ", quotedPath(shortcut), " now carries the ID ", id);
        break;
      case StampOutcome::kAlreadyStamped:
        runtime::log("the shortcut ", quotedPath(shortcut), " carries the ID ", id, " already");
        break;
      case StampOutcome::kStampedUnverified:
        runtime::log("the shortcut ", quotedPath(shortcut), " was given the ID ", id,
                     "; this system cannot read it back");
        break;
    }
    return 0;
  } catch (const ShortcutRefused& e) {
    runtime::log("refused to stamp the shortcut: ", e.what());
    return 2;
  } catch (const std::exception& e) {
    runtime::log("could not stamp the shortcut ", quotedPath(shortcut), ": ", e.what());
    return 1;
  }
}

}  // namespace qv::platform::windows_platform
