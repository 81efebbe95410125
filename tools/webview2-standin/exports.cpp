// The two entry points of the loader library that the adapter loads by name.

#include <objbase.h>

#include "browser.h"
#include "standin_runtime.h"

using qv::standin::Runtime;

namespace {

// With room for the value, the API returns its length without the terminator, so only the exact
// value 1 passes: "10" gives 2 and an unset variable gives 0. Read on each call, so a change takes
// effect at once.
bool noRuntime() {
  wchar_t value[4];
  return GetEnvironmentVariableW(L"QV_STANDIN_NO_RUNTIME", value, 4) == 1 && value[0] == L'1';
}

// The runtime calls back through the thread's loop: the caller must be in a single-threaded
// apartment.
HRESULT apartmentRefusal() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  // The call fails on a thread where COM was never initialised, which gets an error different from
  // that of a multithreaded apartment.
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return CO_E_NOTINITIALIZED;
  if (type == APTTYPE_MTA) return RPC_E_CHANGED_MODE;
  return S_OK;
}

std::string optionsText(ICoreWebView2EnvironmentOptions* options) {
  if (!options) return "none";
  LPWSTR target = nullptr;
  std::string text = "target=";
  if (SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&target)) && target) {
    text += qv::standin::utf8(target);
  }
  // The getter's string belongs to the caller and came from the COM allocator, so it is freed
  // here.
  if (target) CoTaskMemFree(target);
  return text;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  Runtime& runtime = Runtime::get();
  // Has to come before the first log call, so that this call is written to the log of the session
  // it opens.
  runtime.configure();
  const std::string call = "call CreateCoreWebView2EnvironmentWithOptions folder=" +
                           qv::standin::utf8(browserExecutableFolder) +
                           " data=" + qv::standin::utf8(userDataFolder) + " " +
                           optionsText(environmentOptions) + " => ";
  HRESULT result = S_OK;
  if (!environmentCreatedHandler) {
    result = E_INVALIDARG;
  } else if (noRuntime()) {
    result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  } else {
    result = apartmentRefusal();
  }
  runtime.log(call + qv::standin::hresultText(result));
  if (FAILED(result)) return result;
  // The handler is used after this call has returned, so a reference is held until the task has
  // invoked it. The folder is copied because the caller's string need not last that long.
  environmentCreatedHandler->AddRef();
  const std::wstring folder = userDataFolder ? userDataFolder : L"";
  runtime.post([environmentCreatedHandler, folder] {
    ICoreWebView2Environment* environment = qv::standin::makeEnvironment(folder);
    Runtime::get().log("completion CreateCoreWebView2EnvironmentWithOptions ok");
    environmentCreatedHandler->Invoke(S_OK, environment);
    // Gives up the reference from makeEnvironment; a handler that wants to keep the environment
    // must add its own during Invoke.
    environment->Release();
    environmentCreatedHandler->Release();
  });
  return S_OK;
}

// The folder argument is ignored. On success the caller frees the text with CoTaskMemFree.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
  if (!versionInfo) return E_POINTER;
  *versionInfo = nullptr;
  if (noRuntime()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return qv::standin::giveText(qv::standin::version(), versionInfo);
}
