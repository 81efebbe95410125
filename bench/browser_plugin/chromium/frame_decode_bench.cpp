// The work behind one screencast frame, off the UI thread, at the sizes a view has: finding
// it in the engine's message where the pipe is read (beside the full parse it replaced), and
// base64 and JPEG decoding into BGRX pixels.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <string>
#include <vector>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/engine_message.h"
#include "browser_plugin/chromium/frame_decoder.h"
#include "browser_plugin/chromium/screencast_frame.h"

namespace {

using namespace qv::browser_plugin;

// A page-like picture (flat areas, edges, a gradient) as the engine would send it: JPEG q90.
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
  tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
  std::vector<unsigned char> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(h);
  return jpeg;
}

// The engine's message for one frame of that picture, as it comes off the pipe.
EncodedFrame frameMessage(int width, int height) {
  EncodedFrame frame;
  const std::string data = encodeBase64(pageJpeg(width, height));
  const std::string head = R"({"method":"Page.screencastFrame","params":{"data":")";
  frame.message = head + data +
                  R"(","metadata":{"offsetTop":0,"pageScaleFactor":1,"deviceWidth":)" +
                  std::to_string(width) + R"(,"deviceHeight":)" + std::to_string(height) +
                  R"(,"scrollOffsetX":0,"scrollOffsetY":0,"timestamp":1765870000.123},)"
                  R"("sessionId":7},"sessionId":"8C1F0E3AB5D24C0F9A6E2B7D41C3F5A9"})";
  frame.dataOffset = head.size();
  frame.dataSize = data.size();
  frame.width = width;
  frame.height = height;
  return frame;
}

void BM_RecogniseFrame(benchmark::State& state) {
  const EncodedFrame frame =
      frameMessage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    auto found = scanScreencastFrame(frame.message);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.message.size()));
}
BENCHMARK(BM_RecogniseFrame)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// What recognising a frame cost before: the whole message parsed into a JSON value.
void BM_ParseFrameWhole(benchmark::State& state) {
  const EncodedFrame frame =
      frameMessage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    auto parsed = readEngineMessage(frame.message);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.message.size()));
}
BENCHMARK(BM_ParseFrameWhole)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_DecodeScreencastFrame(benchmark::State& state) {
  const EncodedFrame frame =
      frameMessage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::uint8_t> jpeg;
  std::vector<std::uint8_t> spare;  // as the window gives back the pixels it no longer draws
  for (auto _ : state) {
    auto decoded = decodeFrame(frame, jpeg, std::move(spare));
    benchmark::DoNotOptimize(decoded);
    spare = std::move(decoded->pixels);
  }
  state.counters["base64_bytes"] = static_cast<double>(frame.dataSize);
}
BENCHMARK(BM_DecodeScreencastFrame)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace
