#pragma once

#include <QGuiApplication>

namespace qv::desktop::testing {

// One QGuiApplication for the whole test process, on Qt's offscreen platform so that the
// tests need no display and draw the same everywhere.
inline QGuiApplication& qtApp() {
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "desktop_test";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);  // lives until the process ends
  }();
  return *app;
}

}  // namespace qv::desktop::testing
