// Starting the runtime where there is none: under Wine the real loader finds no runtime, and
// that must be an error, never a crash or a result that never comes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "browser_plugin/webview2/adapter/environment.h"
#include "platform/windows/com_apartment.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin::webview2 {
namespace {

// Asks for an Environment where it cannot be had and checks the error that comes back. Each test
// sets up a loop and the apartment it needs, calls get, and lets failureOf run the loop and turn
// the result into an HRESULT. Paths are made by cutting the loader's file name off the end of what
// besideExecutable returns, so that path has to end in that very name.
std::wstring besideTest(const std::wstring& name) {
  std::wstring loader = RuntimeLoader::besideExecutable();
  return loader.substr(0, loader.size() - std::wstring(L"WebView2Loader.dll").size()) + name;
}

std::wstring profileFolder() {
  return besideTest(L"profile");
}

// The failure's HRESULT once the loop has run.
std::int32_t failureOf(Environment::Created created, runtime::TestLoop& loop) {
  loop.runUntilIdle();
  EXPECT_TRUE(created.isComplete());
  // Zero stands for no failure and is also what an exception of another type ends in, after that
  // has been recorded; no test here expects zero.
  if (!created.failed()) return 0;
  try {
    std::rethrow_exception(created.error());
  } catch (const HResultError& e) {
    return e.code();
  } catch (...) {
    ADD_FAILURE() << "not an HResultError";
  }
  return 0;
}

TEST(Environment, WithoutALoaderItFailsAndTriesAgainWhenAskedAgain) {
  runtime::TestLoop loop;
  // Declared before the environment, so it is destroyed after it and COM outlasts what was made in
  // it.
  const platform::windows_platform::SingleThreadedApartment apartment;
  Environment environment(
      std::make_shared<RuntimeLoader>(besideTest(L"missing\\WebView2Loader.dll")), profileFolder());
  // The Win32 code wrapped as an HRESULT: 126 becomes 0x8007007E.
  const auto notFound = static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  auto first = environment.get();
  EXPECT_EQ(failureOf(first, loop), notFound);
  // Asked only after the first failure has arrived, so an earlier error must not leave the next
  // caller waiting.
  auto second = environment.get();
  EXPECT_EQ(failureOf(second, loop), notFound);
}

TEST(Environment, TheRealLoaderWithoutARuntimeFails) {
  std::wstring sdk = besideTest(L"sdk\\WebView2Loader.dll");
  if (GetFileAttributesW(sdk.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "the WebView2 SDK is not restored (scripts/setup)";
  }
  runtime::TestLoop loop;
  const platform::windows_platform::SingleThreadedApartment apartment;
  Environment environment(std::make_shared<RuntimeLoader>(sdk), profileFolder());
  auto created = environment.get();
  EXPECT_NE(failureOf(created, loop), 0);
}

TEST(Environment, IsMadeOnlyInASingleThreadedApartment) {
  const auto wrongThread = static_cast<std::int32_t>(RPC_E_WRONG_THREAD);
  std::int32_t withoutCom = 0;
  std::int32_t multiThreaded = 0;
  // Threads of their own, whose apartments the test decides.
  std::thread([&] {
    runtime::TestLoop loop;
    Environment environment(std::make_shared<RuntimeLoader>(besideTest(L"x.dll")), profileFolder());
    withoutCom = failureOf(environment.get(), loop);
  }).join();
  std::thread([&] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
      runtime::TestLoop loop;
      Environment environment(std::make_shared<RuntimeLoader>(besideTest(L"x.dll")),
                              profileFolder());
      multiThreaded = failureOf(environment.get(), loop);
    }
    CoUninitialize();
  }).join();
  EXPECT_EQ(withoutCom, wrongThread);
  EXPECT_EQ(multiThreaded, wrongThread);
  std::string refusal;
  std::thread([&] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // An exception that leaves a thread's function ends the process, so the text is carried out in
    // a string and checked after the join.
    try {
      const platform::windows_platform::SingleThreadedApartment apartment;
    } catch (const Error& e) {
      refusal = e.what();
    }
    CoUninitialize();
  }).join();
  EXPECT_NE(refusal.find("multi-threaded"), std::string::npos) << refusal;
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
