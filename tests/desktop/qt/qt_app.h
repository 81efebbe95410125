#pragma once

#include <QGuiApplication>

namespace qv::desktop::testing {

// One application object for the whole test process (a QApplication where widgets are
// tested), on Qt's offscreen platform so that the tests need no display and draw the same
// everywhere.
template <class App = QGuiApplication>
App& qtApp() {
  static App* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "desktop_test";
    static char* argv[] = {name, nullptr};
    return new App(argc, argv);  // lives until the process ends
  }();
  return *app;
}

}  // namespace qv::desktop::testing
