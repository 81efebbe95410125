// Our dynamic colour against values computed by the reference implementation.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "toolkit/theme/hct.h"
#include "toolkit/theme/scheme.h"

namespace qv::theme {
namespace {

using nlohmann::json;

// The static is filled by a lambda on the first call, so the file is read and parsed once and the
// returned reference stays valid for the whole run. If the lambda throws, the static stays
// uninitialised and the next caller tries again.
const json& vectors() {
  static const json data = [] {
    std::ifstream in(QV_THEME_VECTORS);
    // QV_THEME_VECTORS must expand to a string literal, because it is joined to the message by
    // literal concatenation.
    if (!in) throw std::runtime_error("cannot open " QV_THEME_VECTORS);
    return json::parse(in);
  }();
  return data;
}

// Reads the text as base 16, so "FF465FFF" becomes 0xFF465FFF. A value that is not a string, or
// has no leading hex digits, throws and fails the test.
std::uint32_t argbOf(const json& hex) {
  return static_cast<std::uint32_t>(std::stoul(hex.get<std::string>(), nullptr, 16));
}

// Pads to eight upper-case digits, so results can be compared as text with the strings in the
// vectors and a failure prints readable colours.
std::string hex(std::uint32_t argb) {
  // Eight digits and the terminating null.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", argb);
  return text;
}

// Any value other than "dark" counts as light; a missing key throws.
Brightness brightnessOf(const json& scheme) {
  return scheme.at("brightness") == "dark" ? Brightness::dark : Brightness::light;
}

TEST(ThemeVectors, CoverTheAppSeedAndEightLightSeedsAtStandardContrast) {
  // A set, so a seed that occurs in several schemes counts once towards the eight.
  std::set<std::string> seeds;
  for (const json& s : vectors().at("schemes")) {
    if (brightnessOf(s) == Brightness::light && s.at("contrastLevel") == 0) {
      seeds.insert(s.at("seed").get<std::string>());
    }
  }
  EXPECT_GE(seeds.size(), 8u);
  EXPECT_TRUE(seeds.contains("FF465FFF"));
}

TEST(ThemeVectors, NameExactlyTheRolesOfColorScheme) {
  std::set<std::string> ours;
  for (const ColorRole& role : colorRoles()) ours.insert(std::string(role.name));
  // The set drops repeated names, so a size below that of the list means a duplicate.
  EXPECT_EQ(ours.size(), colorRoles().size()) << "a role is listed twice";
  for (const json& s : vectors().at("schemes")) {
    std::set<std::string> theirs;
    for (const auto& [name, value] : s.at("colors").items()) theirs.insert(name);
    // Comparing whole sets catches missing roles as well as extra ones, and the assertion stops at
    // the first scheme that differs.
    ASSERT_EQ(theirs, ours) << "seed " << s.at("seed");
  }
}

TEST(ThemeVectors, EveryRoleOfEveryScheme) {
  int compared = 0;
  for (const json& s : vectors().at("schemes")) {
    const std::uint32_t seed = argbOf(s.at("seed"));
    const double level = s.at("contrastLevel").get<double>();
    const Brightness brightness = brightnessOf(s);
    const ColorScheme scheme = tonalSpotScheme(seed, brightness, level);
    for (const ColorRole& role : colorRoles()) {
      const std::uint32_t expected = argbOf(s.at("colors").at(std::string(role.name)));
      // role.member is a pointer to member, which lets one loop read each colour of the scheme by
      // its role.
      EXPECT_EQ(hex((scheme.*role.member).argb), hex(expected))
          << "seed " << s.at("seed") << ' ' << s.at("brightness") << " contrast " << level << ' '
          << role.name;
      ++compared;
    }
    // The shorthand for light schemes has to agree with the general function at contrast 0.
    if (brightness == Brightness::light && level == 0) {
      EXPECT_EQ(lightTonalSpotScheme(seed), scheme);
    }
  }
  // Without this, an empty list of schemes would pass with nothing compared.
  EXPECT_GT(compared, 0);
}

TEST(ThemeVectors, HctOfColoursAndBack) {
  const json& trips = vectors().at("roundTrips");
  ASSERT_GE(trips.size(), 200u);
  for (const json& trip : trips) {
    const std::uint32_t argb = argbOf(trip.at("argb"));
    const double hue = trip.at("hue").get<double>();
    const double chroma = trip.at("chroma").get<double>();
    const double tone = trip.at("tone").get<double>();
    const Hct hct = Hct::fromArgb(argb);
    // Last-bit differences between maths libraries are allowed in the doubles, not in colours.
    EXPECT_NEAR(hct.hue(), hue, 1e-9) << trip.at("argb");
    EXPECT_NEAR(hct.chroma(), chroma, 1e-9) << trip.at("argb");
    EXPECT_NEAR(hct.tone(), tone, 1e-9) << trip.at("argb");
    // Solves from the reference's own doubles, so an error in fromArgb cannot influence this
    // check.
    EXPECT_EQ(hex(solveHctToArgb(hue, chroma, tone)), trip.at("solved").get<std::string>())
        << trip.at("argb");
    // Solves from the values computed here, which may differ in the last bits but must still land
    // on the same colour.
    EXPECT_EQ(hex(Hct::from(hct.hue(), hct.chroma(), hct.tone()).argb()),
              trip.at("solved").get<std::string>())
        << trip.at("argb");
  }
}

TEST(ThemeVectors, SolverInAndOutOfGamut) {
  const json& solutions = vectors().at("solutions");
  ASSERT_GE(solutions.size(), 200u);
  for (const json& s : solutions) {
    const double hue = s.at("hue").get<double>();
    const double chroma = s.at("chroma").get<double>();
    const double tone = s.at("tone").get<double>();
    EXPECT_EQ(hex(solveHctToArgb(hue, chroma, tone)), s.at("argb").get<std::string>())
        << "hue " << hue << " chroma " << chroma << " tone " << tone;
  }
}

}  // namespace
}  // namespace qv::theme
