/*
 * Keeps the environment's options as plain members behind COM getters and setters. Texts leave
 * through copyOut, as copies the caller frees, and come in through copyIn. The sign-on switch is
 * translated between BOOL and an enum.
 */
#include "browser_plugin/webview2/adapter/environment_options.h"

#include <objbase.h>

#include <cwchar>

namespace qv::browser_plugin::webview2 {
namespace {

HRESULT copyOut(const std::wstring& text, LPWSTR* value) {
  if (!value) return E_POINTER;
  // One character more than size(), for the terminator: "en" takes 3 wide characters, 6 bytes on
  // Windows.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*value) return E_OUTOFMEMORY;
  std::wmemcpy(*value, text.c_str(), text.size() + 1);
  return S_OK;
}

HRESULT copyIn(LPCWSTR value, std::wstring& text) {
  // A null text clears the option, since a std::wstring must not be assigned from a null pointer.
  text = value ? value : L"";
  return S_OK;
}

}  // namespace

const wchar_t* const EnvironmentOptions::kTargetVersion = QV_WEBVIEW2_TARGET_VERSION;

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return copyOut(arguments_, value);
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  return copyIn(value, arguments_);
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) {
  return copyOut(language_, value);
}
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) {
  return copyIn(value, language_);
}
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return copyOut(targetVersion_, value);
}
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  return copyIn(value, targetVersion_);
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  if (!allow) return E_POINTER;
  *allow = singleSignOn_ == SingleSignOn::withSystemAccount;
  return S_OK;
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  // Any non-zero BOOL counts as on; the getter gives it back as 1.
  singleSignOn_ = allow ? SingleSignOn::withSystemAccount : SingleSignOn::off;
  return S_OK;
}

}  // namespace qv::browser_plugin::webview2
