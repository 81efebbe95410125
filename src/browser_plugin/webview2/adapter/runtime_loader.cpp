/*
 * Loads the WebView2 loader library at run time and calls two of its exports through function
 * pointers. The constructor resolves the pointers once, and a missing library or export leaves
 * them null. version() reads null as no runtime, while createEnvironment() throws for it. The
 * pointers lead into the module, which stays loaded until the destructor frees it.
 */
#include "browser_plugin/webview2/adapter/runtime_loader.h"

#include <objbase.h>

#include "browser_plugin/webview2/adapter/hresult.h"
#include "platform/windows/wide_text.h"

namespace qv::browser_plugin::webview2 {
namespace {

// What the loader answers when no runtime is installed.
bool meansNoRuntime(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// The loader's exports are plain C functions; the cast goes through a generic pointer.
template <class Function>
Function exported(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::wstring RuntimeLoader::besideExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"WebView2Loader.dll";
    // A call that fits returns less than the buffer's size; a cut one returns the size itself. A
    // 300-character path fills the first 260, and the doubled 520 then holds it.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto slash = path.find_last_of(L"\\/");
  // Keeps the slash: C:\App\qv.exe gives C:\App\WebView2Loader.dll.
  return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"WebView2Loader.dll";
}

RuntimeLoader::RuntimeLoader(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
  if (!module_) return;
  getVersion_ = exported<GetVersion>(module_, "GetAvailableCoreWebView2BrowserVersionString");
  createEnvironment_ =
      exported<CreateEnvironment>(module_, "CreateCoreWebView2EnvironmentWithOptions");
}

RuntimeLoader::~RuntimeLoader() {
  if (module_) FreeLibrary(module_);
}

std::optional<std::string> RuntimeLoader::version() const {
  if (!getVersion_) return std::nullopt;
  LPWSTR text = nullptr;
  HRESULT hr = getVersion_(nullptr, &text);
  std::optional<std::string> version;
  if (SUCCEEDED(hr) && text) version = platform::windows_platform::utf8FromWide(text);
  // Freed ahead of the throw below, which would skip it.
  if (text) CoTaskMemFree(text);
  if (FAILED(hr) && !meansNoRuntime(hr)) {
    throw HResultError(static_cast<std::int32_t>(hr),
                       "GetAvailableCoreWebView2BrowserVersionString");
  }
  return version;
}

void RuntimeLoader::createEnvironment(
    const std::wstring& userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const {
  constexpr const char* kOperation = "CreateCoreWebView2EnvironmentWithOptions";
  // A missing export ends here as well, with 0x8007007E.
  if (!createEnvironment_) {
    throw HResultError(static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)),
                       kOperation);
  }
  // Null for the browser folder selects the installed runtime.
  check(createEnvironment_(nullptr, userDataFolder.c_str(), options, done), kOperation);
}

}  // namespace qv::browser_plugin::webview2
