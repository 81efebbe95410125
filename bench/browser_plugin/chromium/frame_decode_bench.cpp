// The work behind one screencast frame, off the UI thread: base64 and JPEG decoding into
// BGRX pixels, at the sizes a view has.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <string>
#include <vector>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/frame_decoder.h"

namespace {

using namespace qv::browser_plugin;

// A page-like picture (flat areas, edges, a gradient) as the engine would send it: JPEG q80.
std::vector<unsigned char> pageJpeg(int width, int height) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      bool text = (y / 12) % 3 == 0 && (x / 7) % 2 == 0;
      p[0] = text ? 20 : static_cast<unsigned char>(200 + 55 * x / width);
      p[1] = text ? 20 : static_cast<unsigned char>(230 - 30 * y / height);
      p[2] = text ? 20 : 240;
    }
  }
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 80, 0);
  std::vector<unsigned char> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return jpeg;
}

void BM_DecodeScreencastFrame(benchmark::State& state) {
  auto width = static_cast<int>(state.range(0));
  auto height = static_cast<int>(state.range(1));
  std::string data = encodeBase64(pageJpeg(width, height));
  for (auto _ : state) {
    auto jpeg = decodeBase64(data);
    auto frame = decodeJpegFrame(jpeg->data(), jpeg->size());
    benchmark::DoNotOptimize(frame);
  }
  state.counters["base64_bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_DecodeScreencastFrame)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace
