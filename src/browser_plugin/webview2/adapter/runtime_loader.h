#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace qv::browser_plugin::webview2 {

// The runtime's loader library (WebView2Loader.dll), loaded at run time so that the program
// starts without it: a loader that is missing or cannot be loaded means there is no runtime.
class RuntimeLoader {
 public:
  // The loader shipped beside the running executable.
  static std::wstring besideExecutable();

  explicit RuntimeLoader(const std::wstring& path);
  ~RuntimeLoader();
  RuntimeLoader(const RuntimeLoader&) = delete;
  RuntimeLoader& operator=(const RuntimeLoader&) = delete;

  // The installed runtime's version; absent without a loader or when it finds no runtime.
  // Any other failure of the loader throws HResultError.
  std::optional<std::string> version() const;

 private:
  using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, LPWSTR* version);

  HMODULE module_ = nullptr;
  GetVersion getVersion_ = nullptr;
};

}  // namespace qv::browser_plugin::webview2
