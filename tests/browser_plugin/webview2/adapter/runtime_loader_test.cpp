// The runtime check as the Windows program makes it. Under Wine there is no WebView2 runtime,
// so the real loader must report none.

#include <gtest/gtest.h>

#include <string>

#include "browser_plugin/webview2/adapter/runtime_loader.h"

namespace qv::browser_plugin::webview2 {
namespace {

std::wstring besideTest(const std::wstring& name) {
  std::wstring loader = RuntimeLoader::besideExecutable();
  return loader.substr(0, loader.size() - std::wstring(L"WebView2Loader.dll").size()) + name;
}

TEST(RuntimeLoader, TheLoaderIsLookedForBesideTheExecutable) {
  std::wstring path = RuntimeLoader::besideExecutable();
  EXPECT_NE(path.find(L'\\'), std::wstring::npos);
  EXPECT_EQ(path.substr(path.size() - 19), L"\\WebView2Loader.dll");
}

TEST(RuntimeLoader, NoLoaderOrAnUnloadableOneMeansNoRuntime) {
  EXPECT_EQ(RuntimeLoader(besideTest(L"missing\\WebView2Loader.dll")).version(), std::nullopt);
  // A library that loads but is not the loader.
  EXPECT_EQ(RuntimeLoader(L"kernel32.dll").version(), std::nullopt);
}

TEST(RuntimeLoader, TheRealLoaderFindsNoRuntimeHere) {
  std::wstring sdk = besideTest(L"sdk\\WebView2Loader.dll");
  if (GetFileAttributesW(sdk.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "the WebView2 SDK is not restored (scripts/setup)";
  }
  EXPECT_EQ(RuntimeLoader(sdk).version(), std::nullopt);
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
