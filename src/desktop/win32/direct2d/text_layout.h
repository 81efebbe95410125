#pragma once

#include <dwrite.h>

#include <map>
#include <string>
#include <tuple>

#include "desktop/win32/direct2d/com_ptr.h"
#include "toolkit/graphics/text_style.h"

namespace qv::direct2d {

class FontCollection;

// Text laid out the one way both the measurer and the painter use, so that measured boxes
// and painted text agree: wrapped at word boundaries (anywhere when a word is too long),
// every line lineHeight tall with the glyphs centred vertically in it, each line placed by
// the alignment within the wrapping width.
struct LaidOutText {
  ComPtr<IDWriteTextLayout> layout;  // drawn with its top-left corner at the box's
  graphics::Size size;               // widest line and total height, logical pixels
};

// Makes DirectWrite layouts from the program's own fonts; keeps a text format per style.
class TextLayouts {
 public:
  TextLayouts(IDWriteFactory& factory, const FontCollection& fonts);

  // Throws qv::Error when the style's family is not among the loaded fonts.
  LaidOutText layOut(const std::string& text, const graphics::TextStyle& style, double maxWidth,
                     graphics::TextAlign align = graphics::TextAlign::start);
  // One glyph of the icon font, centred both ways in a box of boxSize.
  ComPtr<IDWriteTextLayout> icon(char32_t codepoint, double size, graphics::Size boxSize);

 private:
  struct Format {
    ComPtr<IDWriteTextFormat> format;
    double glyphHeight = 0;  // ascent plus descent at the format's size
    double ascent = 0;
  };
  Format& format(const std::wstring& family, double size, int weight);

  IDWriteFactory& factory_;
  const FontCollection& fonts_;
  std::map<std::tuple<std::wstring, double, int>, Format> formats_;
};

class DirectWriteTextMeasurer final : public graphics::TextMeasurer {
 public:
  explicit DirectWriteTextMeasurer(TextLayouts& layouts) : layouts_(layouts) {}
  graphics::Size measure(const std::string& text, const graphics::TextStyle& style,
                         double maxWidth) override;

 private:
  TextLayouts& layouts_;
};

}  // namespace qv::direct2d
