/*
 * Holds the paint, property, geometry and hit-test rules that shapes share, mostly as static
 * helpers working on the caller's data. Stored points are normalised; a transform scales them to
 * pixels, maps them and divides back. A closed shape reads its properties into optionals before it
 * applies them, keeps one colour in three paints and draws its path by the fill mode.
 */
#include "graphic/f_graphic_shape.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "model/utils.h"

ShapePaint ShapePaint::stroke(Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
  ShapePaint p;
  p.style = Style::stroke;
  p.cap = cap;
  p.join = join;
  return p;
}

ShapePaint ShapePaint::fill() {
  ShapePaint p;
  p.style = Style::fill;
  return p;
}

double ShapePaint::drawnWidth() const {
  return std::isfinite(strokeWidth) && strokeWidth > 0 ? strokeWidth : 0;
}

QPen ShapePaint::pen() const {
  QPen pen(color, drawnWidth(), Qt::SolidLine, cap, join);
  pen.setMiterLimit(miterLimit);
  return pen;
}

void ShapePaint::drawPath(QPainter& canvas, const QPainterPath& path) const {
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, antiAlias);
  if (style == Style::fill) {
    canvas.fillPath(path, color);
  } else if (path.elementCount() > 0 && cap == Qt::RoundCap && path.boundingRect().isNull()) {
    // Qt drops a line to the current point and strokes nothing; a round end makes it a dot.
    const double r = drawnWidth() / 2;
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    // Width 6 gives a dot of radius 3; width 0 draws nothing here, although a path with extent
    // would still get a hairline.
    if (r > 0) canvas.drawEllipse(path.elementAt(0), r, r);
  } else {
    canvas.strokePath(path, pen());
  }
  canvas.restore();
}

void FGraphicShape::setStrokeSize(double& baseStrokeSize, double size,
                                  std::initializer_list<ShapePaint*> paints) {
  if (baseStrokeSize <= 0) baseStrokeSize = size;  // NaN is kept: it is not <= 0
  // With ratio 1.5 a first size of 4 gives base 4 and width 6; a later size of 10 gives width 15
  // and leaves the base at 4.
  const double width = size * GlobalDataManager::instance().getSizeRadio();
  for (ShapePaint* p : paints) p->strokeWidth = width;
}

void FGraphicShape::setStrokeSize(double size) {
  setStrokeSize(baseStrokeSize, size, {&strokePaint});
}

std::string FGraphicShape::colorText(const QColor& c) { return Utils::colorToHex(c); }

// The result reports whether the value was readable, and out whether there is a colour to apply: a
// missing key gives true with out empty.
bool FGraphicShape::readColor(const Json& props, std::optional<QColor>& out) {
  out.reset();
  const auto it = props.find("color");
  if (it == props.end()) return true;
  if (it->is_string()) {
    out = Utils::hexToColor(it->get<std::string>());
    return out.has_value();
  }
  if (it->is_number_integer()) {
    const auto argb = Utils::_convertNumber<int64_t>(*it);
    // The range is checked before the cast, which would otherwise wrap. The top byte is the alpha,
    // so 0x00FF0000 is a fully transparent red.
    if (!argb || *argb < 0 || *argb > 0xFFFFFFFFLL) return false;
    out = QColor::fromRgba(static_cast<QRgb>(*argb));
  }
  return true;
}

bool FGraphicShape::readAlpha(const Json& props, std::optional<int>& out) {
  out.reset();
  const auto it = props.find("alpha");
  if (it == props.end()) return true;
  // Clamped as a double, since casting an out-of-range double to int is undefined.
  auto clampAlpha = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
  if (it->is_number_integer()) {
    // Unsigned beyond int64 counts as "very large": full opacity.
    out = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(255)
              ? 255
              : clampAlpha(static_cast<double>(it->get<int64_t>()));
  } else if (it->is_number_float()) {
    const double d = std::trunc(it->get<double>());
    // NaN has to stop here because clamping would let it through to the cast; infinities clamp to
    // 0 or 255.
    if (std::isnan(d)) return false;
    out = clampAlpha(d);
  } else if (it->is_string()) {
    bool ok = false;
    // Spaces around the number are allowed but a fraction is not: " 300 " gives 255 and "12.5"
    // fails.
    const qlonglong v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
    if (!ok) return false;
    out = clampAlpha(static_cast<double>(v));
  } else {
    out = 255;
  }
  return true;
}

bool FGraphicShape::readFillType(const Json& props, std::optional<FShapeTransparentType>& out) {
  out.reset();
  const auto it = props.find("type");
  if (it == props.end() || !it->is_number_integer()) return true;
  const auto code = Utils::_convertNumber<int>(*it);
  if (!code) return false;
  try {
    // An unknown code throws; the catch turns that into the same false as other unreadable values.
    out = FShapeTransparentType::fromInt(*code);
  } catch (const std::invalid_argument& e) {
    qDebug().noquote() << e.what();
    return false;
  }
  return true;
}

std::optional<QPointF> FGraphicShape::transformNormalised(QPointF p, const Matrix4& m,
                                                          PixelScale s) {
  if (s.sx == 0 || s.sy == 0) return std::nullopt;
  // With scale (200, 100) and a shift of 20 to the right, (0.5, 0.5) goes through pixels (100, 50)
  // and (120, 50) to (0.6, 0.5).
  return fromPixels(m.map(toPixels(p, s)), s);
}

void FGraphicShape::transformPoints(const std::vector<QPointF>& points, const Matrix4& m,
                                    PixelScale s, std::vector<QPointF>& transformed) {
  // This is the condition under which transformNormalised comes back empty, so the dereference
  // below has a value.
  if (s.sx == 0 || s.sy == 0) return;
  transformed.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) transformed[i] = *transformNormalised(points[i], m, s);
}

// Two opposite corners would not do: in a square turned by 45 degrees they lie on one vertical
// line and give a box of no width.
QRectF FGraphicShape::mapRect(const Matrix4& m, const QRectF& r) {
  const std::array<QPointF, 4> corners = {m.map(r.topLeft()), m.map(r.topRight()),
                                          m.map(r.bottomLeft()), m.map(r.bottomRight())};
  return MathUtils::boundsOf(corners);
}

// Factors 2 and 4 turn a width of 3 into (6 + 12) / 2 = 9. The shift column is not read, and a
// pure rotation keeps the width.
double FGraphicShape::meanMappedWidth(const Matrix4& m, double w) {
  auto column = [&](int col) {
    return std::sqrt(std::pow(m.entry(0, col) * w, 2) + std::pow(m.entry(1, col) * w, 2) +
                     std::pow(m.entry(2, col) * w, 2));
  };
  return (column(0) + column(1)) / 2;
}

QPainterPath FGraphicShape::polygonPath(const std::vector<QPointF>& pixels) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  if (pixels.empty()) return path;
  path.moveTo(pixels[0]);
  for (size_t i = 1; i < pixels.size(); ++i) path.lineTo(pixels[i]);
  path.closeSubpath();
  return path;
}

// Solves p1 + t * d1 = p3 + u * d2. For (0,0)-(10,0) against (5,-5)-(5,5) den is 100 and both t
// and u are 0.5, a hit.
bool FGraphicShape::crossesSideParametric(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  const QPointF d1 = p2 - p1, d2 = p4 - p3;
  const double den = d1.x() * d2.y() - d1.y() * d2.x();
  if (den == 0 || std::isnan(den)) return false;
  const double t = (d2.x() * (p1.y() - p3.y()) - d2.y() * (p1.x() - p3.x())) / den;
  // Negating the range also rejects NaN, which fails both comparisons.
  if (!(t >= 0 && t <= 1)) return false;
  const double u = (d1.x() * (p1.y() - p3.y()) - d1.y() * (p1.x() - p3.x())) / den;
  return u >= 0 && u <= 1;
}

// A segment wholly inside the rectangle crosses no side and gives false.
bool FGraphicShape::crossesRectSidesParametric(QPointF p1, QPointF p2, const QRectF& rect) {
  const QPointF lt = rect.topLeft(), rt = rect.topRight(), rb = rect.bottomRight(),
                lb = rect.bottomLeft();
  return crossesSideParametric(p1, p2, lt, rt) || crossesSideParametric(p1, p2, rt, rb) ||
         crossesSideParametric(p1, p2, rb, lb) || crossesSideParametric(p1, p2, lb, lt);
}

int FGraphicShape::countRectCornersInPath(const QRectF& rect, const QPainterPath& path) {
  int n = 0;
  for (const QPointF& c : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
    if (path.contains(c)) ++n;
  return n;
}

bool FGraphicShape::cornerCountHits(int n, FShapeTransparentType type) {
  if (type == FShapeTransparentType::fullyTransparent) return n >= 1 && n <= 3;
  return n >= 1;
}

void FGraphicShape::drawFillMode(QPainter& canvas, const QPainterPath& path,
                                 FShapeTransparentType type, const ShapePaint& strokePaint,
                                 const ShapePaint& fillPaint, const ShapePaint& semiPaint) {
  switch (type) {
    case FShapeTransparentType::solid:
      fillPaint.drawPath(canvas, path);
      break;
    case FShapeTransparentType::semiTransparent:
      // The fill goes first so that it does not tint the outline.
      semiPaint.drawPath(canvas, path);
      strokePaint.drawPath(canvas, path);
      break;
    case FShapeTransparentType::fullyTransparent:
      strokePaint.drawPath(canvas, path);
      break;
  }
}

void FGraphicShape::setClosedShapeColor(const QColor& c, ShapePaint& strokePaint,
                                        ShapePaint& fillPaint, ShapePaint& semiPaint) {
  strokePaint.color = c;
  fillPaint.color = c;
  semiPaint.color = c;
  // Must follow the assignment above, which would overwrite the alpha.
  semiPaint.color.setAlpha(127);
}

bool FGraphicShape::modifyClosedShape(FGraphic& shape, const Json& props,
                                      const std::function<void(const QColor&)>& setColor,
                                      FShapeTransparentType& shapeType) {
  std::optional<QColor> color;
  std::optional<FShapeTransparentType> type;
  if (!readColor(props, color) || !readFillType(props, type)) return false;
  // The qualified call runs the base version; a virtual call would come straight back here from
  // FGraphicClosedShape. It can still fail, so it precedes the changes below.
  if (!shape.FGraphic::modify(props)) return false;
  if (color) setColor(*color);
  if (type) shapeType = *type;
  return true;
}

Json FGraphicShape::closedShapeProps(Json base, const QColor& strokeColor,
                                     FShapeTransparentType type, bool alphaBeforeFill) {
  base["color"] = colorText(strokeColor);
  if (alphaBeforeFill) {
    base["alpha"] = 255;
    base["fill"] = false;  // the stroke paint is never of fill style
  } else {
    base["fill"] = false;
    base["alpha"] = 255;
  }
  base["type"] = type.value();
  return base;
}

void FGraphicClosedShape::setStrokeColor(const QColor& c) {
  setClosedShapeColor(c, strokePaint, fillPaint, semiPaint);
}

Json FGraphicClosedShape::getProps() {
  return closedShapeProps(FGraphic::getProps(), strokePaint.color, shapeType);
}

// The lambda calls the virtual setStrokeColor, so an override in a subclass also sees colours that
// come from props.
bool FGraphicClosedShape::modify(const Json& props) {
  return modifyClosedShape(
      *this, props, [this](const QColor& c) { setStrokeColor(c); }, shapeType);
}

// Reads path as it stands, so the caller has to rebuild it first.
void FGraphicClosedShape::drawOutline(QPainter& canvas) const {
  drawFillMode(canvas, path, shapeType, strokePaint, fillPaint, semiPaint);
}
