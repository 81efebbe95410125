// The whole colour scheme from a seed runs once at start-up; goal at most 200 us.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "toolkit/theme/hct.h"
#include "toolkit/theme/scheme.h"
#include "toolkit/theme/theme_data.h"

namespace {

constexpr std::uint32_t kAppSeed = 0xFF465FFF;

void BM_LightTonalSpotScheme(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::theme::lightTonalSpotScheme(kAppSeed));
  }
}
BENCHMARK(BM_LightTonalSpotScheme)->Unit(benchmark::kMicrosecond);

void BM_LightTheme(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::theme::lightTheme(kAppSeed));
  }
}
BENCHMARK(BM_LightTheme)->Unit(benchmark::kMicrosecond);

// One solve, for scale: the scheme is some fifty of these.
void BM_SolveHct(benchmark::State& state) {
  double hue = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::theme::solveHctToArgb(hue, 36, 40));
    hue = hue >= 359 ? 0 : hue + 1;
  }
}
BENCHMARK(BM_SolveHct);

}  // namespace
