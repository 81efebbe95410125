#pragma once

#include <QFont>
#include <QPointF>
#include <QTextLayout>
#include <memory>
#include <string>

#include "toolkit/graphics/display_list.h"
#include "toolkit/graphics/text_style.h"

namespace qv::desktop {

// Text laid out the one way both the measurer and the painter use, so that measured boxes
// and painted text agree: wrapped at word boundaries (anywhere when a word is too long),
// every line lineHeight tall with the glyphs centred vertically in it, and each line placed
// by the alignment within the wrapping width.
class LaidOutText {
 public:
  LaidOutText(const std::string& text, const graphics::TextStyle& style, double maxWidth,
              graphics::TextAlign align = graphics::TextAlign::start);

  // Widest line and total height, logical pixels.
  graphics::Size size() const { return size_; }
  // Draws with its top-left corner at origin in the style's colour.
  void draw(QPainter& painter, QPointF origin) const;

 private:
  std::unique_ptr<QTextLayout> layout_;
  graphics::Color color_;
  graphics::Size size_;
};

QFont fontFor(const graphics::TextStyle& style);

class QtTextMeasurer final : public graphics::TextMeasurer {
 public:
  graphics::Size measure(const std::string& text, const graphics::TextStyle& style,
                         double maxWidth) override;
};

}  // namespace qv::desktop
