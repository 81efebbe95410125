/*
 * Checks two asset helpers: one fits a picture whole into a box, the other refuses names that lead
 * out of the asset folder.
 */
#include <gtest/gtest.h>

#include "desktop/common/asset_paths.h"

namespace qv::desktop {
namespace {

using graphics::Rect;

TEST(FitWhole, KeepsTheAspectRatioCentredAndEmptyForNothingToFit) {
  EXPECT_EQ(fitWhole({220, 110}, {0, 0, 220, 400}), (Rect{0, 145, 220, 110}));
  // The height limits: 100 / 40 scales the width to 25, leaving 75, half on each side.
  EXPECT_EQ(fitWhole({10, 40}, {0, 0, 100, 100}), (Rect{37.5, 0, 25, 100}));
  EXPECT_EQ(fitWhole({0, 40}, {3, 4, 100, 100}), (Rect{3, 4, 0, 0}));
  EXPECT_EQ(fitWhole({10, 10}, {3, 4, 0, 100}), (Rect{3, 4, 0, 0}));
}

TEST(AssetNames, OnlyNamesInsideTheFolderAreTaken) {
  // Two dots count only as a whole path segment.
  for (const char* inside : {"logo.png", "images/logo.png", "a/b/c.svg", "..png", "a/..b"}) {
    EXPECT_TRUE(staysInsideAssets(inside)) << inside;
  }
  for (const char* outside : {"", "/etc/passwd", "../logo.png", "images/../../x", "a/.."}) {
    EXPECT_FALSE(staysInsideAssets(outside)) << outside;
  }
}

}  // namespace
}  // namespace qv::desktop
