// Frame costs of the UI toolkit on a tree shaped like the shell's screen: the browser's
// texture under the error overlay, in a page frame with safe-area insets, under the
// application frame and its navigator. Text is measured by the simple measurer. The frame
// benchmarks run without and with a screen reader listening (argument 0 and 1).

#include <benchmark/benchmark.h>

#include <memory>

#include "toolkit/runtime/test_loop.h"
#include "toolkit/testing/fake_window_host.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/ui.h"

namespace qv::ui {
namespace {

using graphics::Color;

// A host that keeps nothing, so that only the toolkit is measured.
class NullHost final : public WindowHost {
 public:
  // Does nothing, so a frame is drawn only where a benchmark calls drawFrame() itself.
  void requestFrame() override {}
  void present(const graphics::DisplayList& frame) override {
    // Handing the pointer to the benchmark library keeps the compiler from treating the display
    // list as unused and dropping work that builds it.
    benchmark::DoNotOptimize(frame.ops.data());
  }
  graphics::TextMeasurer& textMeasurer() override { return measurer_; }
  void setCursor(graphics::MouseCursor) override {}
  void handlePlatformRequest(const PlatformRequest&) override {}
  void updateSemantics(const SemanticsUpdate& update) override {
    benchmark::DoNotOptimize(update.tree.nodes.data());
  }
  // The same size answers for every name, so no image file has to be read while measuring.
  std::optional<graphics::Size> imagePixelSize(const std::string&) override {
    return graphics::Size{440, 110};
  }

 private:
  qv::testing::SimpleTextMeasurer measurer_;
};

// Holds no settings of its own. The inherited constructors let Fixture pass in the key by which it
// later finds the state.
class Screen final : public StatefulElement {
 public:
  using StatefulElement::StatefulElement;
  std::shared_ptr<State> createState() const override;
};

class ScreenState final : public StateOf<Screen> {
 public:
  ElementPtr build(BuildScope& context) override {
    const auto& theme = context.theme();
    PointerHandlers handlers;
    handlers.onDown = [](const PointerEvent&) {};
    handlers.onSignal = [](const PointerEvent&) {};
    // The texture number 7 is used again in the page's semantics below; change both together, so
    // that the node and the view go on naming the same texture.
    auto browser = Box::unbounded(make<SizeWatcher>(
        [](graphics::Size) {},
        make<PointerListener>(
            handlers, make<Layers>(std::vector<ElementPtr>{
                          make<TextureView>(7, graphics::FilterQuality::none),
                          make<CursorRegion>(graphics::MouseCursor::basic, Box::unbounded())}))));
    auto overlay = make<ColorBox>(
        Color{0xFFFFFFFF},
        make<Centered>(make<Padded>(
            graphics::Insets::all(32),
            make<VerticalGroup>(std::vector<ElementPtr>{
                make<IconGlyph>(icons::wifiOff, 48, theme.colors.error), Box::gap(0, 16),
                make<TextBlock>("No internet connection", theme.text.titleMedium,
                                graphics::TextAlign::center),
                Box::gap(0, 24), make<FilledButton>(icons::refresh, "Retry", [] {})}))));
    // The page's properties go inside ExcludeSemantics and the alert's stay outside it, side by
    // side in the same Layers. With a reader listening, the tree therefore has both an excluded
    // branch and a live one.
    SemanticsProperties page;
    page.role = SemanticsRole::webView;
    page.textureId = 7;
    SemanticsProperties alert;
    alert.role = SemanticsRole::alert;
    alert.live = LiveRegion::assertive;
    alert.texts = InnerTexts::name;
    return make<BackInterceptor>(
        PopPolicy::refuse, [](bool) {},
        make<PageFrame>(make<SafeInsets>(Edges::left | Edges::top | Edges::right,
                                         make<Layers>(std::vector<ElementPtr>{
                                             make<ExcludeSemantics>(make<Semantics>(page, browser)),
                                             make<Semantics>(alert, overlay)})),
                        Color{0xFFFFFFFF}));
  }
};

// Defined after ScreenState because make_shared needs the complete type, while StateOf<Screen>
// needs Screen declared first.
std::shared_ptr<State> Screen::createState() const {
  return std::make_shared<ScreenState>();
}

// Mounts the whole tree and draws one frame before timing starts, so the loops begin from a
// settled screen. The runtime is declared last and so destroyed first, while the host it was
// given, the theme and the loop still exist.
struct Fixture {
  explicit Fixture(const benchmark::State& state) {
    runtime = std::make_unique<UiRuntime>(host, app());
    runtime->setWindowMetrics({1280, 800}, 1.25, {});
    // Set before the first drawFrame(), so that with argument 1 the frame drawn here already runs
    // with a reader listening.
    if (state.range(0) != 0) runtime->setAssistiveClients(AssistiveClients::listening);
    runtime->drawFrame();
    loop.runUntilIdle();
  }
  // Each call makes new elements, but the Screen gets the same screenKey, which is how stateAs()
  // finds its state.
  ElementPtr app() {
    return make<ApplicationFrame>("Quorvane", theme, std::vector<Locale>{{"en", "US"}}, GlobalKey(),
                                  make<Screen>(screenKey));
  }
  runtime::TestLoop loop;
  NullHost host;
  std::shared_ptr<const theme::ThemeData> theme =
      std::make_shared<const theme::ThemeData>(theme::lightTheme(0xFF465FFF));
  GlobalKey screenKey;
  std::unique_ptr<UiRuntime> runtime;
};

void IdleFrame(benchmark::State& state) {
  Fixture f(state);
  // Nothing changes between the draws, so this is the cost of a frame that has no new work.
  for (auto _ : state) f.runtime->drawFrame();
}
BENCHMARK(IdleFrame)->ArgName("reader")->Arg(0)->Arg(1);

void ScreenRebuildLayoutPaint(benchmark::State& state) {
  Fixture f(state);
  // Looked up once, outside the timed loop; the root is not replaced here, so the same state
  // serves all iterations.
  auto screen = f.screenKey.stateAs<ScreenState>();
  for (auto _ : state) {
    // build() makes its elements anew on each run, so the toolkit has a full set of new elements
    // to compare with the old ones although the content is the same.
    screen->rebuild();
    f.runtime->drawFrame();
  }
}
BENCHMARK(ScreenRebuildLayoutPaint)->ArgName("reader")->Arg(0)->Arg(1);

void ScreenFirstFrame(benchmark::State& state) {
  Fixture f(state);
  for (auto _ : state) {
    // Drawing with no root takes the old tree down first; without it the new root could be matched
    // against the mounted one and its state reused. Both draws are inside the loop, so the time
    // covers the teardown as well as the first frame.
    f.runtime->setRoot(nullptr);
    f.runtime->drawFrame();
    f.runtime->setRoot(f.app());
    f.runtime->drawFrame();
  }
}
BENCHMARK(ScreenFirstFrame)->ArgName("reader")->Arg(0)->Arg(1);

}  // namespace
}  // namespace qv::ui
