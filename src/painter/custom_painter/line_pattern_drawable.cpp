/*
 * Sets up the colour, width and pen that derived patterns draw with; setLineColor keeps pen and
 * colour in step.
 */
#include "painter/custom_painter/line_pattern_drawable.h"

#include "model/color_constants.h"

// linePaint is built from the two members declared before it, so their order matters.
LinePatternDrawable::LinePatternDrawable()
    : lineColor(DefaultBgColors::ForegroundColor()),
      lineWidth(defaultLineWidth()),
      linePaint(makeLinePen(lineColor, lineWidth)) {
  bgColor = DefaultBgColors::LightBgColor();
}

void LinePatternDrawable::setLineColor(const QColor& color) {
  lineColor = color;
  linePaint.setColor(color);
}
