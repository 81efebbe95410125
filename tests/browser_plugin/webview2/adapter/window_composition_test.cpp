// The composition tree the adapter can make on a window by itself.

#include <gtest/gtest.h>

#include "browser_plugin/webview2/adapter/window_composition.h"

namespace qv::browser_plugin::webview2 {
namespace {

TEST(WindowComposition, NoWindowIsAnErrorNotACrash) {
  try {
    WindowComposition composition(nullptr);
    FAIL() << "a tree without a window";
  } catch (const HResultError& e) {
    EXPECT_LT(e.code(), 0);
  }
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
