/*
 * Turns strings and icon codepoints into DirectWrite layouts and measures them. Both layOut and
 * icon get their font through format, which builds a text format on first use and returns the kept
 * one afterwards. layOut sets line spacing, alignment and letter spacing before it reads the
 * metrics, so the returned size reflects them. The measurer runs the same layOut and keeps only
 * the size.
 */
#include "desktop/win32/direct2d/text_layout.h"

#include <dwrite_1.h>

#include <algorithm>
#include <cmath>

#include "desktop/win32/direct2d/font_collection.h"
#include "platform/windows/wide_text.h"

namespace qv::direct2d {
namespace {

// Wider than any window, yet small enough for DirectWrite's arithmetic.
constexpr float kUnbounded = 1e6f;

// NaN, infinity, zero and negative values all give the fallback.
double positiveOr(double value, double fallback) {
  return std::isfinite(value) && value > 0 ? value : fallback;
}

}  // namespace

TextLayouts::TextLayouts(IDWriteFactory& factory, const FontCollection& fonts)
    : factory_(factory), fonts_(fonts) {}

// The returned reference stays valid as more formats are added, since map entries do not move.
// Both callers pass size through positiveOr first; a NaN in the key would break the map's
// ordering.
TextLayouts::Format& TextLayouts::format(const std::wstring& family, double size, int weight) {
  const auto key = std::make_tuple(family, size, weight);
  if (auto it = formats_.find(key); it != formats_.end()) return it->second;
  // Throws before anything is cached, and lets the index found below be used without testing
  // exists.
  fonts_.requireFamily(family);

  Format made;
  const auto dwriteWeight = static_cast<DWRITE_FONT_WEIGHT>(std::clamp(weight, 100, 900));
  throwIfFailed(factory_.CreateTextFormat(family.c_str(), &fonts_.collection(), dwriteWeight,
                                          DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                          static_cast<float>(size), L"en-us", made.format.put()),
                "creating a text format");
  // Words longer than the line break anywhere rather than overflow it.
  made.format->SetWordWrapping(DWRITE_WORD_WRAPPING_EMERGENCY_BREAK);

  // The matched font, not the requested style, supplies the vertical metrics that layOut needs to
  // place the baseline.
  UINT32 index = 0;
  BOOL exists = FALSE;
  ComPtr<IDWriteFontFamily> fontFamily;
  ComPtr<IDWriteFont> font;
  throwIfFailed(fonts_.collection().FindFamilyName(family.c_str(), &index, &exists),
                "finding a font family");
  throwIfFailed(fonts_.collection().GetFontFamily(index, fontFamily.put()),
                "opening a font family");
  throwIfFailed(fontFamily->GetFirstMatchingFont(dwriteWeight, DWRITE_FONT_STRETCH_NORMAL,
                                                 DWRITE_FONT_STYLE_NORMAL, font.put()),
                "matching a font");
  DWRITE_FONT_METRICS metrics{};
  font->GetMetrics(&metrics);
  // Design units to pixels: at size 16 with 2048 units per em, an ascent of 1920 becomes 15. The
  // max avoids dividing by zero.
  const double perUnit = size / std::max<UINT16>(1, metrics.designUnitsPerEm);
  made.ascent = metrics.ascent * perUnit;
  made.glyphHeight = (metrics.ascent + metrics.descent) * perUnit;
  return formats_.emplace(key, std::move(made)).first->second;
}

LaidOutText TextLayouts::layOut(const std::string& text, const graphics::TextStyle& style,
                                double maxWidth, graphics::TextAlign align) {
  const double size = positiveOr(style.size, 14);
  Format& f = format(platform::windows_platform::wideFromUtf8(style.family), size, style.weight);
  const bool bounded = std::isfinite(maxWidth);
  // A negative width becomes 0; an infinite or NaN one counts as no bound.
  const float width =
      bounded ? static_cast<float>(std::clamp<double>(maxWidth, 0, kUnbounded)) : kUnbounded;
  const std::wstring wide = platform::windows_platform::wideFromUtf8(text);
  LaidOutText out;
  throwIfFailed(factory_.CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()),
                                          f.format.get(), width, kUnbounded, out.layout.put()),
                "laying out text");

  // With size 20 and no usable lineHeight, each line is 24 tall; glyphs 22 high with an ascent of
  // 18 then put the baseline at (24 - 22) / 2 + 18 = 19 below the line's top.
  const double lineHeight = positiveOr(style.lineHeight, size * 1.2);
  // Half the leading above the glyphs, half below.
  const double baseline = (lineHeight - f.glyphHeight) / 2 + f.ascent;
  out.layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, static_cast<float>(lineHeight),
                             static_cast<float>(baseline));
  // Without a bound the layout is a million pixels wide, so centred or trailing text would land
  // far off to the right; it is kept at the start.
  out.layout->SetTextAlignment(
      !bounded || align == graphics::TextAlign::start ? DWRITE_TEXT_ALIGNMENT_LEADING
      : align == graphics::TextAlign::center          ? DWRITE_TEXT_ALIGNMENT_CENTER
                                                      : DWRITE_TEXT_ALIGNMENT_TRAILING);
  // The spacing is added after each character, over the whole text. It needs the newer layout
  // interface and is skipped where that cannot be had.
  if (std::isfinite(style.letterSpacing) && style.letterSpacing != 0) {
    if (auto spaced = out.layout.as<IDWriteTextLayout1>()) {
      spaced->SetCharacterSpacing(0, static_cast<float>(style.letterSpacing), 0,
                                  {0, static_cast<UINT32>(wide.size())});
    }
  }

  // The metrics' width leaves out trailing spaces. A width of 10.01 is returned as 641 / 64 =
  // 10.015625, and empty text still gets the height of one line.
  DWRITE_TEXT_METRICS metrics{};
  throwIfFailed(out.layout->GetMetrics(&metrics), "measuring text");
  // Rounded up to 1/64 pixel, so that wrapping at the measured width keeps the same lines.
  out.size = {std::ceil(static_cast<double>(metrics.width) * 64) / 64,
              std::max<UINT32>(1, metrics.lineCount) * lineHeight};
  return out;
}

ComPtr<IDWriteTextLayout> TextLayouts::icon(char32_t codepoint, double size,
                                            graphics::Size boxSize) {
  Format& f = format(kIconFontFamily, positiveOr(size, 24), 400);
  const std::wstring glyph = platform::windows_platform::wideFromCodepoint(codepoint);
  ComPtr<IDWriteTextLayout> layout;
  throwIfFailed(
      factory_.CreateTextLayout(glyph.c_str(), static_cast<UINT32>(glyph.size()), f.format.get(),
                                static_cast<float>(std::max(0.0, boxSize.width)),
                                static_cast<float>(std::max(0.0, boxSize.height)), layout.put()),
      "laying out an icon");
  // Set on this layout alone: the cached format keeps its own alignment and emergency wrapping for
  // later users.
  layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
  layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  return layout;
}

graphics::Size DirectWriteTextMeasurer::measure(const std::string& text,
                                                const graphics::TextStyle& style, double maxWidth) {
  return layouts_.layOut(text, style, maxWidth).size;
}

}  // namespace qv::direct2d
