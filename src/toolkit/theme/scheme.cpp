/*
 * Builds a full colour scheme from one seed colour. The seed's hue yields five tonal palettes
 * beside a fixed error palette, and the kRoles table gives each role its palette, base tones and
 * contrast limits. ToneResolver turns a row into a tone for the chosen brightness and contrast
 * level, resolving the role's backgrounds first where it has a contrast to keep. tonalSpotScheme
 * walks the table, asks the resolver for each tone, gets the colour from the palette and stores it
 * through the row's member pointer.
 */
#include "toolkit/theme/scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "toolkit/theme/color_math.h"
#include "toolkit/theme/contrast.h"

namespace qv::theme {
namespace {

using graphics::Color;

// Names the member of SchemePalettes that a role takes its colour from; tonalSpotScheme does the
// mapping.
enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error };

// Roles in the order of their entries in kRoles. `none` and `highestSurface` only appear as
// backgrounds; the latter is the surface with the most contrast to text for the brightness.
enum class Role {
  primary,
  onPrimary,
  primaryContainer,
  onPrimaryContainer,
  secondary,
  onSecondary,
  secondaryContainer,
  onSecondaryContainer,
  tertiary,
  onTertiary,
  tertiaryContainer,
  onTertiaryContainer,
  error,
  onError,
  errorContainer,
  onErrorContainer,
  background,
  onBackground,
  surface,
  onSurface,
  surfaceVariant,
  onSurfaceVariant,
  outline,
  outlineVariant,
  shadow,
  scrim,
  inverseSurface,
  inverseOnSurface,
  inversePrimary,
  surfaceTint,
  surfaceDim,
  surfaceBright,
  surfaceContainerLowest,
  surfaceContainerLow,
  surfaceContainer,
  surfaceContainerHigh,
  surfaceContainerHighest,
  primaryFixed,
  primaryFixedDim,
  onPrimaryFixed,
  onPrimaryFixedVariant,
  secondaryFixed,
  secondaryFixedDim,
  onSecondaryFixed,
  onSecondaryFixedVariant,
  tertiaryFixed,
  tertiaryFixedDim,
  onTertiaryFixed,
  onTertiaryFixedVariant,
  // The real roles end here, so this value sizes the tables; the two entries after it have no row
  // in kRoles.
  count,
  none,
  highestSurface,
};
constexpr std::size_t kRoleCount = static_cast<std::size_t>(Role::count);

// A value that follows the contrast level: given at -1, 0, 0.5 and 1, linear in between.
struct Curve {
  double low, normal, medium, high;
  constexpr Curve(double l, double n, double m, double h) : low(l), normal(n), medium(m), high(h) {}
  // Implicit so that a table row can give a plain number, such as 40, for a tone that ignores the
  // contrast level.
  constexpr Curve(double fixed) : Curve(fixed, fixed, fixed, fixed) {}  // NOLINT: implicit

  // Levels beyond -1 and 1 take the end values. For kAccent, level 0.25 lies half-way between 0
  // and 0.5, so the result is half-way from 4.5 to 7, which is 5.75.
  double at(double level) const {
    // A fixed value must not pick up rounding from the interpolation.
    if (low == normal && normal == medium && medium == high) return normal;
    if (level <= -1.0) return low;
    if (level < 0.0) return lerp(low, normal, (level - (-1)) / 1);
    if (level < 0.5) return lerp(normal, medium, (level - 0) / 0.5);
    if (level < 1.0) return lerp(medium, high, (level - 0.5) / 0.5);
    return high;
  }
};

// Which of the pair sits nearer the surface: `nearer` means role a; `lighter` means the lighter
// one (a in light schemes).
enum class Polarity { nearer, lighter };
// Whether the pair moves as a whole when its farther tone lands in 50..59, or that tone moves
// alone.
enum class Together { no, yes };

// Two roles whose tones keep at least `delta` apart, e.g. a container and its accent.
struct DeltaPair {
  Role a, b;
  double delta;
  Polarity polarity;
  Together stayTogether;
};

// One row of the table. The contrast curve takes effect only together with a background, and a row
// with a pair goes through resolvePair, which does not look at secondBackground.
struct RoleDef {
  Role role;
  std::string_view name;
  // A member pointer lets one loop fill the whole ColorScheme without a case for each role.
  Color ColorScheme::*member;
  Palette palette;
  Curve lightTone, darkTone;
  // Read only by resolve(), for roles without a pair; paired roles get their 50..59 rule in
  // resolvePair.
  bool isBackground = false;
  Role background = Role::none;
  Role secondBackground = Role::none;
  std::optional<Curve> contrast = std::nullopt;  // minimum ratio against the background(s)
  std::optional<DeltaPair> pair = std::nullopt;
};

// These four curves are minimum contrast ratios, not tones.
constexpr Curve kAccent{3, 4.5, 7, 7};
// 21 is the ratio of white to black, (100 + 5) / (0 + 5). At level 1 a tone solved for it
// therefore ends at 0 or 100.
constexpr Curve kOnAccent{4.5, 7, 11, 21};
constexpr Curve kContainer{1, 1, 3, 4.5};
constexpr Curve kOnContainer{3, 4.5, 7, 11};
constexpr bool kBackground = true;

// The accent lies at least 10 tones farther from the surface than its container, and when it falls
// in 50..59 it moves out alone.
constexpr DeltaPair accentPair(Role container, Role accent) {
  return {container, accent, 10, Polarity::nearer, Together::no};
}
// The fixed role is the lighter of the two in both brightnesses, so which one counts as nearer the
// surface changes between light and dark.
constexpr DeltaPair fixedPair(Role fixed, Role fixedDim) {
  return {fixed, fixedDim, 10, Polarity::lighter, Together::yes};
}

// One spelling gives the enum value, the name text and the member pointer, so the three cannot
// disagree. It requires the enumerator and the ColorScheme member to have the same name.
#define QV_ROLE(r) Role::r, #r, &ColorScheme::r

// The tone of each role in light and dark schemes, and the contrast it must keep.
constexpr RoleDef kRoles[] = {
    {QV_ROLE(primary), Palette::primary, 40, 80, kBackground, Role::highestSurface, Role::none,
     kAccent, accentPair(Role::primaryContainer, Role::primary)},
    {QV_ROLE(onPrimary), Palette::primary, 100, 20, false, Role::primary, Role::none, kOnAccent},
    {QV_ROLE(primaryContainer), Palette::primary, 90, 30, kBackground, Role::highestSurface,
     Role::none, kContainer, accentPair(Role::primaryContainer, Role::primary)},
    {QV_ROLE(onPrimaryContainer), Palette::primary, 30, 90, false, Role::primaryContainer,
     Role::none, kOnContainer},
    {QV_ROLE(secondary), Palette::secondary, 40, 80, kBackground, Role::highestSurface, Role::none,
     kAccent, accentPair(Role::secondaryContainer, Role::secondary)},
    {QV_ROLE(onSecondary), Palette::secondary, 100, 20, false, Role::secondary, Role::none,
     kOnAccent},
    {QV_ROLE(secondaryContainer), Palette::secondary, 90, 30, kBackground, Role::highestSurface,
     Role::none, kContainer, accentPair(Role::secondaryContainer, Role::secondary)},
    {QV_ROLE(onSecondaryContainer), Palette::secondary, 30, 90, false, Role::secondaryContainer,
     Role::none, kOnContainer},
    {QV_ROLE(tertiary), Palette::tertiary, 40, 80, kBackground, Role::highestSurface, Role::none,
     kAccent, accentPair(Role::tertiaryContainer, Role::tertiary)},
    {QV_ROLE(onTertiary), Palette::tertiary, 100, 20, false, Role::tertiary, Role::none, kOnAccent},
    {QV_ROLE(tertiaryContainer), Palette::tertiary, 90, 30, kBackground, Role::highestSurface,
     Role::none, kContainer, accentPair(Role::tertiaryContainer, Role::tertiary)},
    {QV_ROLE(onTertiaryContainer), Palette::tertiary, 30, 90, false, Role::tertiaryContainer,
     Role::none, kOnContainer},
    {QV_ROLE(error), Palette::error, 40, 80, kBackground, Role::highestSurface, Role::none, kAccent,
     accentPair(Role::errorContainer, Role::error)},
    {QV_ROLE(onError), Palette::error, 100, 20, false, Role::error, Role::none, kOnAccent},
    {QV_ROLE(errorContainer), Palette::error, 90, 30, kBackground, Role::highestSurface, Role::none,
     kContainer, accentPair(Role::errorContainer, Role::error)},
    {QV_ROLE(onErrorContainer), Palette::error, 30, 90, false, Role::errorContainer, Role::none,
     kOnContainer},
    {QV_ROLE(background), Palette::neutral, 98, 6, kBackground},
    {QV_ROLE(onBackground), Palette::neutral, 10, 90, false, Role::background, Role::none,
     Curve{3, 3, 4.5, 7}},
    {QV_ROLE(surface), Palette::neutral, 98, 6, kBackground},
    {QV_ROLE(onSurface), Palette::neutral, 10, 90, false, Role::highestSurface, Role::none,
     kOnAccent},
    {QV_ROLE(surfaceVariant), Palette::neutralVariant, 90, 30, kBackground},
    {QV_ROLE(onSurfaceVariant), Palette::neutralVariant, 30, 80, false, Role::highestSurface,
     Role::none, kOnContainer},
    {QV_ROLE(outline), Palette::neutralVariant, 50, 60, false, Role::highestSurface, Role::none,
     Curve{1.5, 3, 4.5, 7}},
    {QV_ROLE(outlineVariant), Palette::neutralVariant, 80, 30, false, Role::highestSurface,
     Role::none, kContainer},
    {QV_ROLE(shadow), Palette::neutral, 0, 0},
    {QV_ROLE(scrim), Palette::neutral, 0, 0},
    {QV_ROLE(inverseSurface), Palette::neutral, 20, 90, kBackground},
    {QV_ROLE(inverseOnSurface), Palette::neutral, 95, 20, false, Role::inverseSurface, Role::none,
     kOnAccent},
    {QV_ROLE(inversePrimary), Palette::primary, 80, 40, false, Role::inverseSurface, Role::none,
     kAccent},
    {QV_ROLE(surfaceTint), Palette::primary, 40, 80, kBackground},
    {QV_ROLE(surfaceDim), Palette::neutral, Curve{87, 87, 80, 75}, 6, kBackground},
    {QV_ROLE(surfaceBright), Palette::neutral, 98, Curve{24, 24, 29, 34}, kBackground},
    {QV_ROLE(surfaceContainerLowest), Palette::neutral, 100, Curve{4, 4, 2, 0}, kBackground},
    {QV_ROLE(surfaceContainerLow), Palette::neutral, Curve{96, 96, 96, 95}, Curve{10, 10, 11, 12},
     kBackground},
    {QV_ROLE(surfaceContainer), Palette::neutral, Curve{94, 94, 92, 90}, Curve{12, 12, 16, 20},
     kBackground},
    {QV_ROLE(surfaceContainerHigh), Palette::neutral, Curve{92, 92, 88, 85}, Curve{17, 17, 21, 25},
     kBackground},
    {QV_ROLE(surfaceContainerHighest), Palette::neutral, Curve{90, 90, 84, 80},
     Curve{22, 22, 26, 30}, kBackground},
    {QV_ROLE(primaryFixed), Palette::primary, 90, 90, kBackground, Role::highestSurface, Role::none,
     kContainer, fixedPair(Role::primaryFixed, Role::primaryFixedDim)},
    {QV_ROLE(primaryFixedDim), Palette::primary, 80, 80, kBackground, Role::highestSurface,
     Role::none, kContainer, fixedPair(Role::primaryFixed, Role::primaryFixedDim)},
    {QV_ROLE(onPrimaryFixed), Palette::primary, 10, 10, false, Role::primaryFixedDim,
     Role::primaryFixed, kOnAccent},
    {QV_ROLE(onPrimaryFixedVariant), Palette::primary, 30, 30, false, Role::primaryFixedDim,
     Role::primaryFixed, kOnContainer},
    {QV_ROLE(secondaryFixed), Palette::secondary, 90, 90, kBackground, Role::highestSurface,
     Role::none, kContainer, fixedPair(Role::secondaryFixed, Role::secondaryFixedDim)},
    {QV_ROLE(secondaryFixedDim), Palette::secondary, 80, 80, kBackground, Role::highestSurface,
     Role::none, kContainer, fixedPair(Role::secondaryFixed, Role::secondaryFixedDim)},
    {QV_ROLE(onSecondaryFixed), Palette::secondary, 10, 10, false, Role::secondaryFixedDim,
     Role::secondaryFixed, kOnAccent},
    {QV_ROLE(onSecondaryFixedVariant), Palette::secondary, 30, 30, false, Role::secondaryFixedDim,
     Role::secondaryFixed, kOnContainer},
    {QV_ROLE(tertiaryFixed), Palette::tertiary, 90, 90, kBackground, Role::highestSurface,
     Role::none, kContainer, fixedPair(Role::tertiaryFixed, Role::tertiaryFixedDim)},
    {QV_ROLE(tertiaryFixedDim), Palette::tertiary, 80, 80, kBackground, Role::highestSurface,
     Role::none, kContainer, fixedPair(Role::tertiaryFixed, Role::tertiaryFixedDim)},
    {QV_ROLE(onTertiaryFixed), Palette::tertiary, 10, 10, false, Role::tertiaryFixedDim,
     Role::tertiaryFixed, kOnAccent},
    {QV_ROLE(onTertiaryFixedVariant), Palette::tertiary, 30, 30, false, Role::tertiaryFixedDim,
     Role::tertiaryFixed, kOnContainer},
};

#undef QV_ROLE

// Evaluated at compile time, because definition() indexes kRoles directly by the enum value: a
// misplaced row would hand one role the tones of another. Adding a role means adding the
// enumerator and its row at the same position.
constexpr bool rolesInOrder() {
  if (std::size(kRoles) != kRoleCount) return false;
  for (std::size_t i = 0; i < kRoleCount; ++i) {
    if (static_cast<std::size_t>(kRoles[i].role) != i) return false;
  }
  return true;
}
static_assert(rolesInOrder(), "kRoles must list every role once, in the order of Role");

// Extracts the name and member pointer of each row, so the public list needs no upkeep of its own
// and keeps the order of Role.
constexpr std::array<ColorRole, kRoleCount> makeColorRoles() {
  std::array<ColorRole, kRoleCount> out{};
  for (std::size_t i = 0; i < kRoleCount; ++i) out[i] = {kRoles[i].name, kRoles[i].member};
  return out;
}
constexpr std::array<ColorRole, kRoleCount> kColorRoles = makeColorRoles();

// Valid only for roles before `count`; `none` and `highestSurface` would index past the table, so
// callers must deal with them first.
const RoleDef& definition(Role role) {
  return kRoles[static_cast<std::size_t>(role)];
}

// Rounds before comparing: 59.4 becomes 59 and prefers light text, while 59.6 becomes 60 and
// prefers dark.
bool prefersLightForeground(double tone) {
  return roundHalfUp(tone) < 60.0;
}

// The tone for text on `backgroundTone` reaching `ratio`, lighter or darker as suits it best.
double foregroundTone(double backgroundTone, double ratio) {
  // An unreachable ratio gives 100 or 0 here, so the ratios really achieved are measured
  // afterwards. For background 90 and ratio 4.5 no lighter tone qualifies and `lighter` is 100,
  // while `darker` comes to about 42.5.
  const double lighter = lighterToneOrWhite(backgroundTone, ratio);
  const double darker = darkerToneOrBlack(backgroundTone, ratio);
  const double lighterRatio = contrastRatioOfTones(lighter, backgroundTone);
  const double darkerRatio = contrastRatioOfTones(darker, backgroundTone);
  if (prefersLightForeground(backgroundTone)) {
    // When both directions miss the ratio and differ by less than 0.1, the light tone is kept even
    // if the dark one does slightly better.
    const bool negligibleDifference =
        std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighter
                                                                                        : darker;
  }
  // On a light background the preference is reversed: dark wins if it reaches the ratio or does at
  // least as well as light.
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// Resolves the tone of every role for one brightness and contrast level.
class ToneResolver {
 public:
  // Brightness and level stay fixed for the life of the resolver, since the cached tones depend on
  // both.
  ToneResolver(Brightness brightness, double contrastLevel)
      : dark_(brightness == Brightness::dark), level_(contrastLevel) {}

  // Resolves a role on first request and remembers the tone. resolve() calls back here for
  // backgrounds, and a slot is marked known only after it returns, so the background links in
  // kRoles must not form a cycle or the recursion would not end.
  double tone(Role role) {
    // At level 0 this means tone 24 in dark schemes and 87 in light ones, a harder case for text
    // than `surface` itself at 6 or 98.
    if (role == Role::highestSurface) role = dark_ ? Role::surfaceBright : Role::surfaceDim;
    const auto index = static_cast<std::size_t>(role);
    if (!known_[index]) {
      tones_[index] = resolve(definition(role));
      known_[index] = true;
    }
    return tones_[index];
  }

 private:
  double baseTone(const RoleDef& s) const { return (dark_ ? s.darkTone : s.lightTone).at(level_); }

  double resolve(const RoleDef& s) {
    // The tones of a pair constrain each other, so neither role can be worked out by itself.
    if (s.pair) return resolvePair(s, *s.pair);
    double answer = baseTone(s);
    // surfaceBright and surfaceDim leave here with their base tone, which ends the recursion of
    // the roles measured against them.
    if (s.background == Role::none || !s.contrast) return answer;
    const double backgroundTone = tone(s.background);
    const double desired = s.contrast->at(level_);
    // Below level 0 the tone is solved again even if its contrast suffices, since otherwise a good
    // base tone would stay and nothing would soften. In a light scheme at level -1, onSurface goes
    // from 10 to about 40, which is 4.5 against tone 87.
    if (contrastRatioOfTones(backgroundTone, answer) < desired || level_ < 0) {
      answer = foregroundTone(backgroundTone, desired);
    }
    // Tones 50..59 work with neither light nor dark text.
    if (s.isBackground && 50 <= answer && answer < 60) {
      answer = contrastRatioOfTones(49, backgroundTone) >= desired ? 49 : 60;
    }
    if (s.secondBackground == Role::none) return answer;
    return againstTwoBackgrounds(answer, backgroundTone, tone(s.secondBackground), desired);
  }

  // Finds a tone that works on both backgrounds. One lighter than the upper background or darker
  // than the lower one by the full ratio also clears the other, so only those two directions are
  // searched.
  static double againstTwoBackgrounds(double answer, double tone1, double tone2, double desired) {
    const double upper = std::max(tone1, tone2);
    const double lower = std::min(tone1, tone2);
    if (contrastRatioOfTones(upper, answer) >= desired &&
        contrastRatioOfTones(lower, answer) >= desired) {
      return answer;
    }
    const double light = lighterTone(upper, desired);
    const double dark = darkerTone(lower, desired);
    // One background that suits light text is enough to go light, with white as the fallback if no
    // tone reaches the ratio.
    if (prefersLightForeground(tone1) || prefersLightForeground(tone2)) {
      return light < 0 ? 100 : light;
    }
    // Both backgrounds suit dark text here, so the light tone is used only if no dark one exists;
    // if neither exists the result is black.
    if (light != -1 && dark == -1) return light;
    return dark < 0 ? 0 : dark;
  }

  // Works out both tones of the pair and returns the one belonging to `s`. It runs separately for
  // each of the two roles, and the results fit together only because both rows carry the same pair
  // and the same background.
  double resolvePair(const RoleDef& s, const DeltaPair& pair) {
    // With Polarity::lighter, `a` is on the surface side only in light schemes: primaryFixed is
    // nearer there, primaryFixedDim in dark ones.
    const bool aIsNearer = pair.polarity == Polarity::nearer || !dark_;
    const RoleDef& nearer = definition(aIsNearer ? pair.a : pair.b);
    const RoleDef& farther = definition(aIsNearer ? pair.b : pair.a);
    const double direction = dark_ ? 1 : -1;  // away from the surface
    const double delta = pair.delta;
    double nearTone = baseTone(nearer);
    double farTone = baseTone(farther);

    // Each tone first meets its own contrast limit; the distance between them is enforced
    // afterwards and can move them again.
    if (s.background != Role::none && nearer.contrast && farther.contrast) {
      const double backgroundTone = tone(s.background);
      const double nearContrast = nearer.contrast->at(level_);
      const double farContrast = farther.contrast->at(level_);
      if (contrastRatioOfTones(backgroundTone, nearTone) < nearContrast || level_ < 0) {
        nearTone = foregroundTone(backgroundTone, nearContrast);
      }
      if (contrastRatioOfTones(backgroundTone, farTone) < farContrast || level_ < 0) {
        farTone = foregroundTone(backgroundTone, farContrast);
      }
    }

    // Multiplying by the direction makes the gap positive when the far tone is on its proper side,
    // in either brightness. For the light tones 90 and 80 it is (80 - 90) * -1 = 10, which is
    // enough, so both stay.
    if ((farTone - nearTone) * direction < delta) {
      farTone = clampDouble(0, 100, nearTone + delta * direction);
      // If the clamp cut the gap short, the near tone gives way instead. In a dark scheme a near
      // tone of 95 asks for 105, the far tone stops at 100, and the near one drops to 90.
      if (!((farTone - nearTone) * direction >= delta)) {
        nearTone = clampDouble(0, 100, farTone - delta * direction);
      }
    }

    // Keep out of 50..59, where neither light nor dark text has contrast.
    const auto moveNearOut = [&] {
      // With a delta of 10, dark schemes get 60 and at least 70, light ones 49 and at most 39. A
      // far tone already beyond that limit is left where it is.
      nearTone = direction > 0 ? 60 : 49;
      const double pushed = nearTone + delta * direction;
      farTone = direction > 0 ? std::max(farTone, pushed) : std::min(farTone, pushed);
    };
    if (50 <= nearTone && nearTone < 60) {
      moveNearOut();
    } else if (50 <= farTone && farTone < 60) {
      // A fixed pair moves as a whole and ends exactly its delta apart, at 60 and 70 or at 49 and
      // 39.
      if (pair.stayTogether == Together::yes) {
        moveNearOut();
      } else {
        // This moves the far tone away from the near one, so the gap can only grow and the near
        // tone need not change.
        farTone = direction > 0 ? 60 : 49;
      }
    }
    return s.role == nearer.role ? nearTone : farTone;
  }

  bool dark_;
  double level_;
  // Both arrays are indexed by Role, and a tone means something only once its known_ flag is set.
  std::array<double, kRoleCount> tones_{};
  std::array<bool, kRoleCount> known_{};
};

}  // namespace

// The span refers to a constant with static storage, so callers may keep it.
std::span<const ColorRole> colorRoles() {
  return kColorRoles;
}

// Only the hue of the seed matters; its chroma and tone are dropped, so seeds of equal hue give
// equal palettes.
SchemePalettes tonalSpotPalettes(std::uint32_t seedArgb) {
  const Hct seed = Hct::fromArgb(seedArgb);
  const double hue = seed.hue();
  // The entries are positional, each a hue and a chroma. The tertiary hue is turned by 60 degrees
  // and wrapped, so 330 becomes 30, and the last palette, for errors, does not depend on the seed.
  return SchemePalettes{
      TonalPalette(hue, 36.0),
      TonalPalette(hue, 16.0),
      TonalPalette(sanitizeDegrees(hue + 60.0), 24.0),
      TonalPalette(hue, 6.0),
      TonalPalette(hue, 8.0),
      TonalPalette(25.0, 84.0),
  };
}

// Resolves every role in table order, though the order does not affect the result because the
// resolver fetches backgrounds on demand.
ColorScheme tonalSpotScheme(std::uint32_t seedArgb, Brightness brightness, double contrastLevel) {
  const SchemePalettes palettes = tonalSpotPalettes(seedArgb);
  const auto paletteOf = [&](Palette p) -> const TonalPalette& {
    switch (p) {
      case Palette::primary:
        return palettes.primary;
      case Palette::secondary:
        return palettes.secondary;
      case Palette::tertiary:
        return palettes.tertiary;
      case Palette::neutral:
        return palettes.neutral;
      case Palette::neutralVariant:
        return palettes.neutralVariant;
      case Palette::error:
        return palettes.error;
    }
    // No enumerator gets here; the line gives the lambda a return value on every path.
    return palettes.neutral;
  };
  ToneResolver resolver(brightness, contrastLevel);
  // Several roles share a palette and tone (surface and background, for one); solve each once.
  struct Solved {
    Palette palette;
    double tone;
    std::uint32_t argb;
  };
  // The elements start uninitialised, and only the first solvedCount are ever searched. There is
  // room for each role to need a colour of its own.
  std::array<Solved, kRoleCount> solved;
  std::size_t solvedCount = 0;
  ColorScheme scheme;
  for (const RoleDef& s : kRoles) {
    const double tone = resolver.tone(s.role);
    const auto end = solved.begin() + solvedCount;
    // Tones are compared exactly: a tiny difference merely costs one more solve and cannot give a
    // role the wrong colour.
    auto found = std::find_if(solved.begin(), end, [&](const Solved& x) {
      return x.palette == s.palette && x.tone == tone;
    });
    // On a miss the search returns `end`, which is also the next free slot, so the new entry is
    // written there before the count grows.
    if (found == end) {
      *found = Solved{s.palette, tone, paletteOf(s.palette).tone(tone)};
      ++solvedCount;
    }
    scheme.*s.member = Color{found->argb};
  }
  return scheme;
}

// Level 0 is the point where each curve gives its `normal` value.
ColorScheme lightTonalSpotScheme(std::uint32_t seedArgb) {
  return tonalSpotScheme(seedArgb, Brightness::light, 0.0);
}

}  // namespace qv::theme
