#pragma once

#include <string>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/webview2_sdk.h"

namespace qv::browser_plugin::webview2 {

enum class SingleSignOn { off, withSystemAccount };

// The options the environment is created with: the runtime reads them through the SDK's
// interface, copying each text out in its own task allocation.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
 public:
  // The runtime version the adapter is written against: older runtimes are refused.
  static const wchar_t* const kTargetVersion;

  EnvironmentOptions() = default;

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

 private:
  std::wstring arguments_;
  std::wstring language_;
  std::wstring targetVersion_ = kTargetVersion;
  SingleSignOn singleSignOn_ = SingleSignOn::off;
};

}  // namespace qv::browser_plugin::webview2
