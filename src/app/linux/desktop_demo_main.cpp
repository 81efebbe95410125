// Shows the desktop window with a frame like the loading screen's: black, the logo, a turning
// arc. Escape leaves. --print-first-frame prints the wall-clock time of the first presented
// frame (nanoseconds since the epoch) and leaves; --quit-after SECONDS leaves after a while.

#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "desktop/qt/qt_event_loop.h"
#include "desktop/qt/window_host.h"
#include "hooks/linux/window_screenshots.h"

namespace {

using namespace qv;
using namespace qv::graphics;

class DemoClient final : public ui::WindowClient {
 public:
  DemoClient(desktop::QtWindowHost& host, bool printFirstFrame)
      : host_(host), printFirstFrame_(printFirstFrame) {}

  void drawFrame() override {
    const double turn =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    DisplayList list{size_, dpr_, {}};
    // Built in place: GCC 12 warns falsely (-Wrestrict) when it inlines the move of a whole
    // operation into the list.
    list.ops.reserve(3);
    list.ops.emplace_back(std::in_place_type<FillRect>,
                          FillRect{{0, 0, size_.width, size_.height}, Color{0xFF000000}});
    const double logoH =
        host_.images().imageSize(kLogo)
            ? 220 * host_.images().imageSize(kLogo)->height / host_.images().imageSize(kLogo)->width
            : 0;
    const double top = (size_.height - (logoH + 28 + 28)) / 2;
    list.ops.emplace_back(std::in_place_type<DrawImage>,
                          DrawImage{{(size_.width - 220) / 2, top, 220, logoH}, kLogo});
    list.ops.emplace_back(
        std::in_place_type<DrawArc>,
        DrawArc{{(size_.width - 28) / 2 + 1.25, top + logoH + 28 + 1.25, 25.5, 25.5},
                turn * 2 * std::numbers::pi,
                std::numbers::pi * 1.2,
                2.5,
                Color{0xFF2F6BFF}});
    host_.present(list);
    if (printFirstFrame_) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      std::printf("first-frame-realtime-ns: %lld\n",
                  static_cast<long long>(std::chrono::nanoseconds(now).count()));
      std::fflush(stdout);
      host_.close();
      return;
    }
    host_.requestFrame();  // keep the arc turning
  }
  void setWindowMetrics(Size size, double dpr, Insets) override {
    size_ = size;
    dpr_ = dpr;
    host_.requestFrame();
  }
  void dispatchPointer(const ui::PointerEvent&) override {}
  bool dispatchKey(const ui::KeyEvent& key) override {
    if (key.key == ui::Key::escape && key.type == ui::KeyEventType::down) {
      host_.close();
      return true;
    }
    return false;
  }
  void requestBack() override {}

 private:
  static constexpr const char* kLogo = "assets/branding/logo_dark.png";
  desktop::QtWindowHost& host_;
  bool printFirstFrame_;
  Size size_;
  double dpr_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool printFirstFrame = argc > 1 && std::strcmp(argv[1], "--print-first-frame") == 0;
  desktop::QtEventLoop loop;
  runtime::LoopScope scope(loop);
  desktop::QtWindowHost host(loop);
  DemoClient client(host, printFirstFrame);
  host.setClient(client);
  host.handlePlatformRequest(ui::SetApplicationTitle{"Quorvane"});
  auto screenshots = hooks::WindowScreenshots::fromEnvironment(host);
  if (argc > 2 && std::strcmp(argv[1], "--quit-after") == 0) {
    const int ms = static_cast<int>(std::atof(argv[2]) * 1000);
    QTimer::singleShot(ms, [&] { host.close(); });
  }
  host.show();
  return QGuiApplication::exec();
}
