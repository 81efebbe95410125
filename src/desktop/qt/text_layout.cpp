#include "desktop/qt/text_layout.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace qv::desktop {
namespace {

// Wider than any window; the font engine's fixed-point width tops out near 2^25.
constexpr double kUnbounded = 1e6;

QString layoutText(const std::string& text) {
  // QTextLayout breaks lines only at the Unicode line separator.
  QString s = QString::fromStdString(text);
  s.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return s;
}

}  // namespace

QFont fontFor(const graphics::TextStyle& style) {
  QFont font(QString::fromStdString(style.family));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 100, 900)));
  font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
  // Unhinted outlines keep advances the same at every device pixel ratio, so a width
  // measured in logical pixels still fits when painted on a 1.25 or 2x screen.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

LaidOutText::LaidOutText(const std::string& text, const graphics::TextStyle& style, double maxWidth,
                         graphics::TextAlign align)
    : layout_(std::make_unique<QTextLayout>(layoutText(text), fontFor(style))),
      color_(style.color) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);

  const bool bounded = std::isfinite(maxWidth) && maxWidth >= 0;
  const double lineHeight = style.lineHeight > 0 ? style.lineHeight : style.size * 1.2;
  double widest = 0;
  int count = 0;
  layout_->beginLayout();
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
    if (bounded) {
      line.setLineWidth(maxWidth);
    } else {
      line.setLineWidth(kUnbounded);
    }
    const double natural = line.naturalTextWidth();
    widest = std::max(widest, natural);
    double x = 0;
    if (bounded && align != graphics::TextAlign::start) {
      const double free = std::max(0.0, maxWidth - natural);
      x = align == graphics::TextAlign::center ? free / 2 : free;
    }
    // Half the leading above the glyphs, half below.
    const double glyphs = line.ascent() + line.descent();
    line.setPosition(QPointF(x, count * lineHeight + (lineHeight - glyphs) / 2));
    ++count;
  }
  layout_->endLayout();
  // Round up to the font engine's 1/64 pixel so that wrapping at the measured width keeps
  // the same lines.
  size_ = {std::ceil(widest * 64) / 64, std::max(1, count) * lineHeight};
}

void LaidOutText::draw(QPainter& painter, QPointF origin) const {
  painter.setPen(QColor::fromRgba(color_.argb));
  layout_->draw(&painter, origin);
}

graphics::Size QtTextMeasurer::measure(const std::string& text, const graphics::TextStyle& style,
                                       double maxWidth) {
  return LaidOutText(text, style, maxWidth).size();
}

}  // namespace qv::desktop
