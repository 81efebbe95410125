#pragma once

#include "browser_plugin/webview2/adapter/webview2_sdk.h"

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

  // Starts creating an environment whose profile lives in the folder; the handler gets the
  // outcome. Throws HResultError when it cannot start, a missing loader included.
  void createEnvironment(const std::wstring& userDataFolder,
                         ICoreWebView2EnvironmentOptions* options,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const;

 private:
  using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, LPWSTR* version);

  HMODULE module_ = nullptr;
  using CreateEnvironment =
      HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                               ICoreWebView2EnvironmentOptions* options,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

  GetVersion getVersion_ = nullptr;
  CreateEnvironment createEnvironment_ = nullptr;
};

}  // namespace qv::browser_plugin::webview2
