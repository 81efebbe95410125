#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace qv::desktop::testing {

// Compares image with tests/desktop/golden/<name>.png. A pixel differs when one of its
// channels is off by more than 24 of 255; up to 0.5% of the pixels may differ, so that small
// changes of font rasterization pass and a changed picture does not.
// QV_UPDATE_GOLDENS=1 writes the image as the new golden instead.
inline void expectMatchesGolden(const QImage& image, const std::string& name) {
  const std::string path = std::string(QV_GOLDEN_DIR) + "/" + name + ".png";
  const char* update = std::getenv("QV_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    return;
  }
  QImage golden(QString::fromStdString(path));
  ASSERT_FALSE(golden.isNull()) << "no golden " << path
                                << "; run the test with QV_UPDATE_GOLDENS=1 to write it";
  const QImage got = image.convertToFormat(QImage::Format_ARGB32);
  golden = golden.convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(got.size(), golden.size()) << name;
  long differing = 0;
  for (int y = 0; y < got.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    for (int x = 0; x < got.width(); ++x) {
      const int d =
          std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
      if (d > 24) ++differing;
    }
  }
  const long allowed = static_cast<long>(got.width()) * got.height() / 200;
  if (differing > allowed) {
    const std::string actual = ::testing::TempDir() + name + ".actual.png";
    image.save(QString::fromStdString(actual), "PNG");
    ADD_FAILURE() << name << ": " << differing << " pixels differ (at most " << allowed
                  << " may); this run's picture is in " << actual;
  }
}

}  // namespace qv::desktop::testing
