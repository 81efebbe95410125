/*
 * Compares a rendered picture with a stored PNG and fails the test when too many pixels differ. In
 * update mode the picture is written as the new golden and nothing is compared. Otherwise both
 * images are brought to one format, checked for equal size and counted pixel by pixel; above the
 * allowance, the actual picture is saved for inspection.
 */
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "support/golden_pixels.h"

namespace qv::desktop::testing {

// Compares image with tests/desktop/qt/golden/<name>.png as support/golden_pixels.h says.
// QV_UPDATE_GOLDENS=1 writes the image as the new golden instead.
inline void expectMatchesGolden(const QImage& image, const std::string& name) {
  const std::string path = std::string(QV_GOLDEN_DIR) + "/" + name + ".png";
  if (qv::testing::updatingGoldens()) {
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    return;
  }
  QImage golden(QString::fromStdString(path));
  ASSERT_FALSE(golden.isNull()) << "no golden " << path
                                << "; run the test with QV_UPDATE_GOLDENS=1 to write it";
  const QImage got = image.convertToFormat(QImage::Format_ARGB32);
  // Both sides need the same pixel layout, because they are compared as raw 32-bit words and a
  // loaded PNG may use another format.
  golden = golden.convertToFormat(QImage::Format_ARGB32);
  // The count below takes its length from got alone, so unequal sizes would read past the smaller
  // buffer.
  ASSERT_EQ(got.size(), golden.size()) << name;
  // 32-bit rows have no padding.
  const long differing =
      qv::testing::countDifferingPixels(reinterpret_cast<const std::uint32_t*>(got.constBits()),
                                        reinterpret_cast<const std::uint32_t*>(golden.constBits()),
                                        static_cast<std::size_t>(got.width()) * got.height());
  const long allowed =
      qv::testing::allowedDifferingPixels(static_cast<long>(got.width()) * got.height());
  if (differing > allowed) {
    const std::string actual = ::testing::TempDir() + name + ".actual.png";
    image.save(QString::fromStdString(actual), "PNG");
    ADD_FAILURE() << name << ": " << differing << " pixels differ (at most " << allowed
                  << " may); this run's picture is in " << actual;
  }
}

}  // namespace qv::desktop::testing
