// A pointer event on the window to the bytes of its command at the messenger: the UI
// runtime's hit testing and delivery, the browser view, the controller's encoding, and the
// messenger's delivery to the native side (which answers at once; the answer is drained in
// the same iteration).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "shell/browser_control/webview.h"
#include "shell/browser_control/webview_view.h"
#include "toolkit/channels/codec.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/tester.h"
#include "toolkit/ui/layout.h"

namespace {

using qv::channels::Value;
namespace ui = qv::ui;

constexpr char kInstance[] = "io.qzr.webview.win/1";
constexpr char kEvents[] = "io.qzr.webview.win/1/events";

// The shape of the shell's screen: a page background with the view over it, under the
// safe-area insets, in an 800 by 600 window.
struct Setup {
  qv::testing::Tester tester;
  qv::channels::Messenger messenger;
  std::shared_ptr<qv::shell::WebviewController> controller;
  std::size_t messagesSeen = 0;
  std::size_t bytesSeen = 0;

  Setup() {
    qv::channels::MethodChannel(messenger.native(), "io.qzr.webview.win")
        .setMethodCallHandler([](const qv::channels::MethodCall&) {
          return qv::runtime::Pending<Value>::value(Value::map({{"textureId", 1}}));
        });
    const qv::channels::Bytes ok = qv::channels::encodeSuccess(Value());
    messenger.native().setHandler(
        kInstance, [this, ok](qv::channels::Bytes message, qv::channels::Reply reply) {
          ++messagesSeen;
          bytesSeen += message.size();
          reply(ok);
        });
    qv::channels::EventChannelHandler::install(messenger.native(), kEvents, {});
    controller = qv::shell::WebviewController::create(messenger.shell());
    controller->initialize().ignore();
    tester.loop().runUntilIdle();
    tester.setRoot(ui::make<ui::Layers>(std::vector<ui::ElementPtr>{
        ui::make<ui::ColorBox>(qv::graphics::Color{0xFFFFFFFF}),
        ui::make<ui::SafeInsets>(ui::Edges::all, std::make_shared<qv::shell::Webview>(controller)),
    }));
    tester.pumpFrame();
    messagesSeen = 0;
  }
};

ui::PointerEvent event(ui::PointerEventType type, int buttons) {
  ui::PointerEvent e;
  e.type = type;
  e.pointer = 1;
  e.kind = ui::PointerDeviceKind::mouse;
  e.buttons = buttons;
  e.position = {100, 100};
  return e;
}

// A mouse moving over the page: hit testing finds the view's listener, which sends
// "setCursorPos".
void BM_HoverToCommandBytes(benchmark::State& state) {
  Setup s;
  ui::PointerEvent e = event(ui::PointerEventType::hover, 0);
  std::size_t calls = 0;
  for (auto _ : state) {
    e.position.x = 100 + static_cast<double>(calls % 500);
    s.tester.runtime().dispatchPointer(e);
    s.tester.loop().runUntilIdle();
    ++calls;
  }
  if (s.messagesSeen != calls) state.SkipWithError("a command did not arrive");
  state.counters["bytes"] = static_cast<double>(s.bytesSeen) / static_cast<double>(calls);
}
BENCHMARK(BM_HoverToCommandBytes);

// A drag with the button held: delivered to the listener that took the down, no hit test.
void BM_DragToCommandBytes(benchmark::State& state) {
  Setup s;
  s.tester.sendPointer(event(ui::PointerEventType::down, ui::kPrimaryButton));
  s.messagesSeen = 0;
  ui::PointerEvent e = event(ui::PointerEventType::move, ui::kPrimaryButton);
  std::size_t calls = 0;
  for (auto _ : state) {
    e.position.x = 100 + static_cast<double>(calls % 500);
    s.tester.runtime().dispatchPointer(e);
    s.tester.loop().runUntilIdle();
    ++calls;
  }
  if (s.messagesSeen != calls) state.SkipWithError("a command did not arrive");
}
BENCHMARK(BM_DragToCommandBytes);

}  // namespace
