// Fonts and images that fail to load stop with a message naming the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "paint_rig.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace {

namespace fs = std::filesystem;

// One failing load: the parameter's name becomes the test's name, and load receives fresh
// factories and the scratch folder.
struct LoadCase {
  std::string name;
  std::function<void(Factories&, const fs::path& scratch)> load;
  // Compared as a plain substring, so the rest of the message may change freely.
  std::string named;  // what the message must contain
};

// Writes text files with font and image extensions before each case, so a load gets as far as
// reading the content and fails there. The scratch folder stays between cases, and the files are
// simply overwritten.
class Loading : public ::testing::TestWithParam<LoadCase> {
 protected:
  void SetUp() override {
    scratch_ = fs::path(::testing::TempDir()) / "direct2d_loading";
    fs::create_directories(scratch_);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // test opens it.
    std::ofstream(scratch_ / "not_a_font.ttf") << "plain text, not a font";
    std::ofstream(scratch_ / "not_an_image.png") << "plain text, not an image";
  }
  fs::path scratch_;
};

// FAIL returns from the test when the load succeeds. Only the toolkit's Error is caught, so any
// other exception type also counts as a failure.
TEST_P(Loading, FailsNamingTheFile) {
  Factories factories;
  try {
    GetParam().load(factories, scratch_);
    FAIL() << "loaded without an error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().named), std::string::npos) << e.what();
  }
}

// Swaps one entry of the real font list and keeps the others loadable, so the error can be pinned
// on the replacement. The list must hold at least two files, as the index is not checked.
std::vector<fs::path> shippedFontsWith(const fs::path& replacement) {
  std::vector<fs::path> files = shippedFontFiles(programFolder());
  files[1] = replacement;
  return files;
}

// The font cases fail while the FontCollection temporary is being constructed, whereas the image
// cases construct ImageAssets first and fail in load. The folder named empty is not created by the
// fixture, so the shipped fonts are missing from it and the error has to name Roboto-Regular.ttf.
// The last case expects the image name just as it was passed, with its leading dots.
INSTANTIATE_TEST_SUITE_P(
    MissingOrBroken, Loading,
    ::testing::Values(LoadCase{"MissingFont",
                               [](Factories& f, const fs::path& dir) {
                                 FontCollection(f.dwrite(),
                                                shippedFontsWith(dir / "Roboto-Missing.ttf"));
                               },
                               "Roboto-Missing.ttf"},
                      LoadCase{"FontFileThatIsNoFont",
                               [](Factories& f, const fs::path& dir) {
                                 FontCollection(f.dwrite(),
                                                shippedFontsWith(dir / "not_a_font.ttf"));
                               },
                               "not_a_font.ttf"},
                      LoadCase{"ShippedFontsMissingFromAFolder",
                               [](Factories& f, const fs::path& dir) {
                                 FontCollection(f.dwrite(), shippedFontFiles(dir / "empty"));
                               },
                               "Roboto-Regular.ttf"},
                      LoadCase{"MissingImage",
                               [](Factories& f, const fs::path& dir) {
                                 ImageAssets(f.wic(), dir).load("assets/missing_logo.png");
                               },
                               "missing_logo.png"},
                      LoadCase{"ImageFileThatIsNoImage",
                               [](Factories& f, const fs::path& dir) {
                                 ImageAssets(f.wic(), dir).load("not_an_image.png");
                               },
                               "not_an_image.png"},
                      LoadCase{"ImageNameLeavingTheFolder",
                               [](Factories& f, const fs::path& dir) {
                                 ImageAssets(f.wic(), dir / "empty").load("../not_an_image.png");
                               },
                               "../not_an_image.png"}),
    [](const auto& info) { return info.param.name; });

// Arial must be absent because the collection is built from the shipped files alone. Finding it
// would mean that installed system fonts had leaked in, and text would then differ between
// machines.
TEST(Loading, TheShippedFontsProvideTextAndIconFamilies) {
  Factories factories;
  FontCollection fonts(factories.dwrite(), shippedFontFiles(programFolder()));
  EXPECT_TRUE(fonts.hasFamily(L"Roboto"));
  EXPECT_TRUE(fonts.hasFamily(kIconFontFamily));
  EXPECT_FALSE(fonts.hasFamily(L"Arial"));
}

// The size is unknown until load has run. The second load must keep the existing bitmap, which the
// equal pointers show, so pointers handed out earlier stay good across a repeated load.
TEST(Loading, AnImageLoadsOnceWithItsPixelSize) {
  Factories factories;
  ImageAssets images(factories.wic(), QV_SOURCE_DIR);
  EXPECT_FALSE(images.pixelSize("assets/branding/logo_dark.png").has_value());
  images.load("assets/branding/logo_dark.png");
  IWICBitmap* first = images.bitmap("assets/branding/logo_dark.png");
  images.load("assets/branding/logo_dark.png");
  EXPECT_EQ(images.bitmap("assets/branding/logo_dark.png"), first);
  const auto size = images.pixelSize("assets/branding/logo_dark.png");
  ASSERT_TRUE(size.has_value());
  EXPECT_GT(size->width, size->height);
}

}  // namespace
}  // namespace qv::direct2d
