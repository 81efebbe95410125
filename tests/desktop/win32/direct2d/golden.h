/*
 * Checks a rendered picture against a stored PNG, or stores it as the new one when goldens are
 * being updated. The picture sizes are compared first, then the differing pixels are counted
 * against an allowance that depends on the pixel count. Failures inside return from this helper
 * only, so the calling test carries on after it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "desktop/win32/direct2d/factories.h"
#include "desktop/win32/direct2d/image_files.h"
#include "support/golden_pixels.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d::testing {

// Compares image with <QV_GOLDEN_DIR>/<name>.png as support/golden_pixels.h says.
// QV_UPDATE_GOLDENS=1 writes the image as the new golden instead.
inline void expectMatchesGolden(const Factories& factories, const BgraImage& image,
                                const std::string& name) {
  const std::string path = std::string(QV_GOLDEN_DIR) + "/" + name + ".png";
  // Update mode returns before any comparison, so such a run says nothing about whether the
  // picture was right.
  if (qv::testing::updatingGoldens()) {
    writePng(factories.wic(), image, path);
    return;
  }
  BgraImage golden;
  try {
    golden = readPng(factories.wic(), path);
  } catch (const Error& e) {
    FAIL() << e.what() << "; run the test with QV_UPDATE_GOLDENS=1 to write it";
  }
  // Both sizes must agree before the count below, which walks the two buffers with one shared
  // length.
  ASSERT_EQ(image.width, golden.width) << name;
  ASSERT_EQ(image.height, golden.height) << name;
  const long differing = qv::testing::countDifferingPixels(
      image.pixels.data(), golden.pixels.data(), image.pixels.size());
  const long allowed = qv::testing::allowedDifferingPixels(static_cast<long>(image.pixels.size()));
  if (differing > allowed) {
    const std::string actual = ::testing::TempDir() + name + ".actual.png";
    writePng(factories.wic(), image, actual);
    ADD_FAILURE() << name << ": " << differing << " pixels differ (at most " << allowed
                  << " may); this run's picture is in " << actual;
  }
}

}  // namespace qv::direct2d::testing
