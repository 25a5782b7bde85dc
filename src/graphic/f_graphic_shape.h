#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/pen/f_shape_transparent_type.h"
#include "model/json_types.h"
#include "model/matrix4.h"

// One paint of a shape: colour, width, fill or stroke, ends and corners.
struct ShapePaint {
  enum class Style { stroke, fill };

  QColor color = QColor(0, 0, 0);
  double strokeWidth = 0;
  Style style = Style::stroke;
  Qt::PenCapStyle cap = Qt::FlatCap;
  // Corners that are too sharp for the miter limit fall back to a bevel.
  Qt::PenJoinStyle join = Qt::SvgMiterJoin;
  double miterLimit = 4;
  bool antiAlias = true;

  static ShapePaint stroke(Qt::PenCapStyle cap, Qt::PenJoinStyle join);
  static ShapePaint fill();

  // The width the canvas gets: a negative or non-finite width is drawn as 0 (a hairline).
  double drawnWidth() const;
  QPen pen() const;
  // Fills or strokes the path, by style. A stroked path of zero extent with round ends is a dot.
  void drawPath(QPainter& canvas, const QPainterPath& path) const;
};

// The base of the lines and the closed shapes: a stroke paint whose colour is the shape's colour,
// the base stroke size and the alpha. Its static helpers hold the rules every shape shares: stroke
// size, colour text, property reading, bounds, the geometry copies, the eraser's side and corner
// tests and the fill modes of closed shapes.
class FGraphicShape : public FGraphic, public FAutoUpdateColorInterface {
 public:
  // Keeps the first positive size as the base; every paint of the shape gets size x the ratio.
  virtual void setStrokeSize(double size);
  double getStrokeSize() const { return strokePaint.strokeWidth; }
  // Every paint of the shape takes the colour.
  virtual void setStrokeColor(const QColor& c) { strokePaint.color = c; }
  QColor getStrokeColor() const { return strokePaint.color; }
  QRgb getGraphicColor() override { return strokePaint.color.rgba(); }
  void setGraphicColor(QRgb argb) override { setStrokeColor(QColor::fromRgba(argb)); }

  int alpha = 255;  // drawn by the lines only
  double baseStrokeSize = -1;
  ShapePaint strokePaint;

  // Keeps the first positive size as the base; the paints get size x the size ratio.
  static void setStrokeSize(double& baseStrokeSize, double size,
                            std::initializer_list<ShapePaint*> paints);
  // "#RRGGBB", alpha dropped.
  static std::string colorText(const QColor& c);

  // Property readers of modify. Each gives false when the value is present but cannot be read
  // (the caller stops there, keeping what it changed before); out stays empty when the key is
  // absent or its value is of a kind that is ignored.
  // "color": a text through the hexadecimal parser, or an integer taken as an ARGB colour value.
  static bool readColor(const Json& props, std::optional<QColor>& out);
  // "alpha": an int, a real truncated, a decimal text; any other value gives 255. Kept in 0..255.
  static bool readAlpha(const Json& props, std::optional<int>& out);
  // "type": an integer fill-mode code; other kinds are ignored, unknown codes fail.
  static bool readFillType(const Json& props, std::optional<FShapeTransparentType>& out);

  // Normalised point to pixels and back.
  static QPointF toPixels(QPointF p, PixelScale s) { return {p.x() * s.sx, p.y() * s.sy}; }
  static QPointF fromPixels(QPointF p, PixelScale s) { return {p.x() / s.sx, p.y() / s.sy}; }
  // A normalised point mapped through a pixel-space matrix, normalised again. Empty when a scale
  // factor is 0 (the drawing area has no size for this graphic): nothing can be normalised then.
  static std::optional<QPointF> transformNormalised(QPointF p, const Matrix4& m, PixelScale s);
  // Applies transformNormalised to each drawn point; leaves the transformed copy alone when the
  // scale has a zero factor.
  static void transformPoints(const std::vector<QPointF>& points, const Matrix4& m, PixelScale s,
                              std::vector<QPointF>& transformed);

  // The box around the four corners of r mapped by m.
  static QRectF mapRect(const Matrix4& m, const QRectF& r);
  // Mean length (x, y and z parts) of m applied to the vectors (w, 0, 0, 0) and (0, w, 0, 0).
  static double meanMappedWidth(const Matrix4& m, double w);
  static QRectF grow(const QRectF& r, double d) { return r.adjusted(-d, -d, d, d); }

  // Closed outline through the points in order; non-zero winding like the board's other paths.
  static QPainterPath polygonPath(const std::vector<QPointF>& pixels);

  // Side test of the eraser: segment p1-p2 against side p3-p4 by their parameters; both ends
  // included, parallel and collinear segments never cross, NaN never crosses.
  static bool crossesSideParametric(QPointF p1, QPointF p2, QPointF p3, QPointF p4);
  // crossesSideParametric against the sides top, right, bottom, left, in this order.
  static bool crossesRectSidesParametric(QPointF p1, QPointF p2, const QRectF& rect);
  // How many of the corners (left, top), (right, top), (left, bottom), (right, bottom) the path
  // contains.
  static int countRectCornersInPath(const QRectF& rect, const QPainterPath& path);
  // Outline only: some corners inside and some outside; filled: any corner inside.
  static bool cornerCountHits(int n, FShapeTransparentType type);

  // Solid: fill only; semi-transparent: semi fill then outline; fully transparent: outline only.
  static void drawFillMode(QPainter& canvas, const QPainterPath& path, FShapeTransparentType type,
                           const ShapePaint& strokePaint, const ShapePaint& fillPaint,
                           const ShapePaint& semiPaint);
  // A closed shape's paints take one colour; the semi-transparent fill has alpha 127.
  static void setClosedShapeColor(const QColor& c, ShapePaint& strokePaint, ShapePaint& fillPaint,
                                  ShapePaint& semiPaint);

  // "index", "color" and "type" of a closed shape ("alpha" and "fill" are ignored). Every value is
  // read before any is applied: a map with one unreadable value changes nothing and gives false.
  static bool modifyClosedShape(FGraphic& shape, const Json& props,
                                const std::function<void(const QColor&)>& setColor,
                                FShapeTransparentType& shapeType);
  // "index" of the base, then "color", "fill", "alpha", "type" (or "alpha" before "fill").
  static Json closedShapeProps(Json base, const QColor& strokeColor, FShapeTransparentType type,
                               bool alphaBeforeFill = false);

 protected:
  explicit FGraphicShape(const ShapePaint& stroke) : strokePaint(stroke) {}
};

// Circle, capsule, hexagon and the polygons: an outline drawn in one of the three fill modes.
class FGraphicClosedShape : public FGraphicShape {
 public:
  // The fills take the colour too; the semi-transparent one with alpha 127.
  void setStrokeColor(const QColor& c) override;
  // Throws std::invalid_argument for an unknown code.
  void setShapeType(int code) { shapeType = FShapeTransparentType::fromInt(code); }
  // "index", "color", "fill", "alpha", "type".
  Json getProps() override;
  // See modifyClosedShape.
  bool modify(const Json& props) override;

  ShapePaint fillPaint = ShapePaint::fill();
  ShapePaint semiPaint = ShapePaint::fill();
  FShapeTransparentType shapeType = FShapeTransparentType::fullyTransparent;
  // The outline in pixels, rebuilt before each draw.
  QPainterPath path;

 protected:
  explicit FGraphicClosedShape(const ShapePaint& stroke) : FGraphicShape(stroke) {}
  // The outline in the paints of the fill mode.
  void drawOutline(QPainter& canvas) const;
};
