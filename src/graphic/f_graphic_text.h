#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <array>
#include <memory>
#include <string>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"

// Typed text: its characters, colour, a size relative to the board height and a normalised
// top-left corner. Laid out one line per line break at every draw; the size last painted is what
// the hit tests see.
class FGraphicText : public FGraphic, public FAutoUpdateColorInterface {
 public:
  // Families tried in order, glyph by glyph. The first stands in for Arial (DejaVu Sans ships
  // with Debian); the fallback adds the Chinese glyphs (Noto Sans CJK on Debian).
  static const QStringList& primaryFamilies();
  static const QStringList& fallbackFamilies();
  // The text style at a pixel size; the fallback families only when drawing.
  static QFont textFont(double pixelSize, bool withFallback);
  // Width of the widest line and height of all lines (line height 1.0) for the font.
  static QSizeF layoutSize(const QString& text, const QFont& font);
  // Paints the lines with their top-left corner at the point.
  static void paintLines(QPainter& canvas, const QString& text, const QFont& font, QPointF topLeft);

  int getType() const override;

  // Sets the position and, until a transform ends, the transformed position too.
  void setPosition(double x, double y);
  // fontSize x the pixel scale's height factor.
  double pixelSize() const;

  void onDraw(QPainter& canvas) override;
  QRectF getBound() override;
  // Where the last paint may have put ink: the bound and the measured box (all families) with a
  // margin for glyphs that reach past a line of height 1.0, through the transform matrix.
  QRectF paintBound() override;
  void transformEnd() override;
  // The page export: drawn as on the board, under the transform matrix.
  void snapShot(QPainter& canvas) override { draw(canvas); }
  bool intersect(QPointF a, QPointF b) override;
  bool intersectPath(const QPainterPath& lasso) override;
  // The rectangle eraser's test, in pixels.
  bool intersectRegion(const QRectF& r);
  bool isHitByEraser(const QRectF& r) override { return intersectRegion(r); }
  FGraphicPtr clone() override;
  Json getProps() override;
  // "text" (a text), "fontSize", "x", "y" (numbers), "color" (hexadecimal text or an ARGB
  // integer). The whole map is checked first: one bad value changes nothing and gives false.
  // "index" is not read.
  bool modify(const Json& props) override;

  QRgb getGraphicColor() override { return color.rgba(); }
  void setGraphicColor(QRgb argb) override { color = QColor::fromRgba(argb); }

  // Corners of the hit-test box: top-left, top-right, bottom-right, bottom-left.
  std::array<QPointF, 4> boxCorners() const;

  std::string text;
  double fontSize = 14;
  QColor color = QColor(0, 0, 0);
  double measuredWidth = 0;
  double measuredHeight = 0;
  double x = 0;
  double y = 0;
  double transformedX = 0;
  double transformedY = 0;
};

using FGraphicTextPtr = std::shared_ptr<FGraphicText>;
