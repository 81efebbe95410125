/*
 * Times the codec by itself, with no messenger or loop: each value is built once outside the timed
 * loop, and every iteration encodes it into new bytes and decodes those, so one figure covers both
 * directions.
 */
#include <benchmark/benchmark.h>

#include "toolkit/channels/codec.h"

namespace {

using namespace qv::channels;

// The shape of a touch update: two integers and four doubles.
void BM_TouchUpdateRoundTrip(benchmark::State& state) {
  const Value args = Value::list({3, 5, 10.5, 20.0, 0.0, 1.0});
  for (auto _ : state) {
    Bytes bytes = encodeMethodCall("setPointerUpdate", args);
    MethodCall call = decodeMethodCall(bytes);
    benchmark::DoNotOptimize(call);
  }
}
BENCHMARK(BM_TouchUpdateRoundTrip);

void BM_FiveKeyMapRoundTrip(benchmark::State& state) {
  // The keys are strings too, so they are encoded and decoded along with the values.
  const Value map = Value::map({{"kind", 1},
                                {"url", "https://quorvane.example/file.pdf"},
                                {"resultFilePath", "/home/user/Downloads/file.pdf"},
                                {"bytesReceived", 1024},
                                {"totalBytesToReceive", 4096}});
  for (auto _ : state) {
    Bytes bytes = encode(map);
    Value back = decode(bytes);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_FiveKeyMapRoundTrip);

}  // namespace
