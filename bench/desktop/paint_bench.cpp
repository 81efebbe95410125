#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "desktop/qt/asset_images.h"
#include "desktop/qt/painter.h"
#include "desktop/qt/texture_registry.h"
#include "toolkit/runtime/test_loop.h"

namespace {

using namespace qv;
using namespace qv::desktop;

QGuiApplication& app() {
  static QGuiApplication* instance = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "desktop_bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  return *instance;
}

// One frame of the browser view: a full-window texture published in the browser's frame
// size, painted into a window-sized target (the backing store's format) at a device pixel
// ratio. Arguments: filter (0 none, 1 smoothed), device pixel ratio in percent.
void BM_PaintFullWindowTexture(benchmark::State& state) {
  app();
  const bool smooth = state.range(0) != 0;
  const double dpr = state.range(1) / 100.0;
  runtime::TestLoop loop;
  TextureRegistry textures(loop, [] {});
  AssetImages images;
  DisplayListPainter painter(images, textures);

  const int w = static_cast<int>(1280 * dpr), h = static_cast<int>(800 * dpr);
  const auto id = textures.registerTexture();
  host::Frame frame;
  frame.width = w;
  frame.height = h;
  frame.stride = w * 4;
  frame.format = host::PixelFormat::bgrx8888;
  frame.pixels.resize(static_cast<std::size_t>(frame.stride) * h);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = static_cast<std::uint8_t>(i * 7);
  textures.publish(id, std::move(frame));

  graphics::DisplayList list{{1280, 800}, dpr, {}};
  list.ops.push_back(graphics::FillRect{{0, 0, 1280, 800}, graphics::Color{0xFFFFFFFF}});
  list.ops.push_back(
      graphics::DrawTexture{{0, 0, 1280, 800},
                            id,
                            smooth ? graphics::FilterQuality::low : graphics::FilterQuality::none});

  QImage target(w, h, QImage::Format_RGB32);  // what a window's backing store holds
  target.setDevicePixelRatio(dpr);
  for (auto _ : state) {
    QPainter p(&target);
    painter.paint(p, list);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PaintFullWindowTexture)
    ->ArgNames({"smooth", "dpr%"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 125})
    ->Args({0, 200})
    ->Unit(benchmark::kMillisecond);

// The same frame when the texture's pixel size differs from the drawn size (a resize in
// flight): 1024x640 stretched over the window, without and with smoothing.
void BM_PaintScaledTexture(benchmark::State& state) {
  app();
  const bool smooth = state.range(0) != 0;
  runtime::TestLoop loop;
  TextureRegistry textures(loop, [] {});
  AssetImages images;
  DisplayListPainter painter(images, textures);
  const auto id = textures.registerTexture();
  host::Frame frame;
  frame.width = 1024;
  frame.height = 640;
  frame.stride = 1024 * 4;
  frame.pixels.assign(static_cast<std::size_t>(frame.stride) * frame.height, 0x80);
  textures.publish(id, std::move(frame));
  graphics::DisplayList list{{1280, 800}, 1, {}};
  list.ops.push_back(
      graphics::DrawTexture{{0, 0, 1280, 800},
                            id,
                            smooth ? graphics::FilterQuality::low : graphics::FilterQuality::none});
  QImage target(1280, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    painter.paint(p, list);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PaintScaledTexture)->ArgName("smooth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Publishing a 1280x800 frame (on the publisher's thread): checks, alpha fill, wrapping.
void BM_PublishFrame(benchmark::State& state) {
  app();
  runtime::TestLoop loop;
  TextureRegistry textures(loop, [] {});
  const auto id = textures.registerTexture();
  std::vector<std::uint8_t> pixels(1280 * 800 * 4, 0x40);
  for (auto _ : state) {
    state.PauseTiming();
    host::Frame frame{pixels, 1280, 800, 1280 * 4, host::PixelFormat::bgrx8888};
    state.ResumeTiming();
    textures.publish(id, std::move(frame));
  }
  loop.runUntilIdle();
}
BENCHMARK(BM_PublishFrame)->Unit(benchmark::kMillisecond);

}  // namespace
