#pragma once

// The figure of a repeated paint: its median over many runs, printed on one line, so that
// each painter's measuring program reports alike.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace qv::testing {

// Runs paint `paints` times after one unmeasured warm-up run and prints the median.
template <class Paint>
void printPaintFigure(const std::string& what, int paints, Paint&& paint) {
  paint();
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(paints));
  for (int i = 0; i < paints; ++i) {
    const auto start = std::chrono::steady_clock::now();
    paint();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%s: median %.3f ms of %d paints (fastest %.3f, slowest %.3f)\n", what.c_str(),
              ms[ms.size() / 2], paints, ms.front(), ms.back());
  std::fflush(stdout);  // a program that dies on its way out still shows its figure
}

}  // namespace qv::testing
