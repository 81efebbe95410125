#include "platform/windows/default_browser.h"

#include <gtest/gtest.h>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {
namespace {

// The system's shell would run a program or open a file for these: they never reach it.
TEST(DefaultBrowser, RefusesAnythingButAWebAddress) {
  for (const char* url : {"", "file:///C:/Windows/System32/calc.exe", "C:\\Windows\\notepad.exe",
                          "javascript:alert(1)", "mailto:a@b.example", "ms-settings:",
                          "\\\\server\\share\\run.exe", "httpx://example.com/", " https://a/"}) {
    EXPECT_THROW(openInDefaultBrowser(url), Error) << url;
  }
}

}  // namespace
}  // namespace qv::platform::windows_platform
