/*
 * Lays out and paints multi-line text, and answers bounds and hit tests for it. Position and font
 * size are stored normalised and multiplied by the pixel scale on use, so nothing here is tied to
 * one canvas size. Painting and measuring share the same line split and the same line height, the
 * font's pixel size. onDraw records the measured size that paintBound and the hit tests read
 * later, and transformEnd derives the transformed corner those hit tests start from, so both must
 * have run before a hit test reflects the current text.
 */
#include "graphic/f_graphic_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPicture>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "graphic/f_graphic_shape.h"
#include "graphic/f_graphic_type.h"
#include "model/math_utils.h"
#include "model/utils.h"

namespace {

// Empty parts are kept: an empty text gives one empty line and "a\n" gives two, so a trailing
// break still adds height.
QStringList linesOf(const QString& text) { return text.split(QLatin1Char('\n')); }

// A number where a real is wanted: integers are taken as well, anything else fails.
bool readReal(const Json& props, const char* key, std::optional<double>& out) {
  const auto it = props.find(key);
  // A missing key succeeds and leaves out empty, which modify takes as "keep the present value".
  if (it == props.end()) return true;
  if (!it->is_number()) return false;
  out = it->get<double>();
  return std::isfinite(*out);
}

}  // namespace

const QStringList& FGraphicText::primaryFamilies() {
  static const QStringList families{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans")};
  return families;
}

const QStringList& FGraphicText::fallbackFamilies() {
  static const QStringList families{QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                    QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Micro Hei")};
  return families;
}

QFont FGraphicText::textFont(double pixelSize, bool withFallback) {
  QFont font;
  QStringList families = primaryFamilies();
  if (withFallback) families += fallbackFamilies();
  font.setFamilies(families);
  font.setWeight(QFont::Normal);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  font.setWordSpacing(0);
  // Qt sizes fonts in whole pixels; a size from outside may be anything.
  const double px = std::isfinite(pixelSize) ? std::clamp(pixelSize, 1.0, 4096.0) : 1.0;
  // The clamp comes before the rounding, so the result fits an int: 14.5 gives 15, 0 gives 1 and
  // NaN gives 1.
  font.setPixelSize(std::max(1, int(std::lround(px))));
  return font;
}

QSizeF FGraphicText::layoutSize(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  const QStringList lines = linesOf(text);
  double width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  // Two lines at 14 pixels are 28 high, whatever the font's own line spacing is.
  return QSizeF(width, double(font.pixelSize()) * lines.size());
}

void FGraphicText::paintLines(QPainter& canvas, const QString& text, const QFont& font,
                              QPointF topLeft) {
  const QFontMetricsF metrics(font);
  const double lineHeight = font.pixelSize();
  // Line height 1.0: each line is exactly the font size high, ascent and descent shrunk to it in
  // proportion.
  const double extent = metrics.ascent() + metrics.descent();
  // drawText places text by its baseline, not its top. With ascent 18, descent 6 and a size of 20,
  // the baseline lies 18 * 20 / 24 = 15 below the top of the line.
  const double baseline = extent > 0 ? metrics.ascent() * lineHeight / extent : lineHeight;
  canvas.setFont(font);
  const QStringList lines = linesOf(text);
  for (int i = 0; i < lines.size(); ++i) {
    canvas.drawText(QPointF(topLeft.x(), topLeft.y() + i * lineHeight + baseline), lines[i]);
  }
}

int FGraphicText::getType() const { return FGraphicType::typeText; }

void FGraphicText::setPosition(double px, double py) {
  x = px;
  y = py;
  transformedX = px;
  transformedY = py;
}

double FGraphicText::pixelSize() const { return fontSize * pixelScale().sy; }

void FGraphicText::onDraw(QPainter& canvas) {
  if (!shown) return;
  const auto [sx, sy] = pixelScale();
  const QString content = QString::fromStdString(text);
  const QFont font = textFont(fontSize * sy, true);
  const QPointF topLeft(x * sx, y * sy);
  canvas.save();
  canvas.setPen(color);
  // A recorded picture lays its text out again as it plays, up to a pixel from where text drawn
  // straight lies. The page's export and the recordings on the workers play one: text drawn
  // straight onto the screen's picture is drawn through one too, so that every picture agrees.
  const QPaintDevice* device = canvas.device();
  if (device && device->devType() == QInternal::Picture) {
    paintLines(canvas, content, font, topLeft);
  } else {
    QPicture recorded;
    QPainter steps(&recorded);
    // The recording has a painter of its own, so the hints and pen set on the canvas must be
    // handed over; paintLines sets the font.
    steps.setRenderHints(canvas.renderHints());
    steps.setPen(color);
    paintLines(steps, content, font, topLeft);
    // Recording must be finished before the picture is played.
    steps.end();
    canvas.drawPicture(0, 0, recorded);
  }
  canvas.restore();
  // Measured with the fallback families, as painted. A hidden text returns earlier and keeps its
  // previous size; before the first draw both values are 0.
  const QSizeF size = layoutSize(content, font);
  measuredWidth = size.width();
  measuredHeight = size.height();
}

// Measures afresh with the primary families only, so the width can differ from measuredWidth when
// fallback glyphs are drawn.
QRectF FGraphicText::getBound() {
  const auto [sx, sy] = pixelScale();
  const QSizeF size = layoutSize(QString::fromStdString(text), textFont(fontSize * sy, false));
  const QRectF box(x * sx, y * sy, size.width(), size.height());
  if (!transformMatrix) return box;
  return FGraphicShape::mapRect(*transformMatrix, box);
}

QRectF FGraphicText::paintBound() {
  const auto [sx, sy] = pixelScale();
  // A 20 pixel font gets a margin of 20 * 0.25 + 2 = 7 on each side.
  const double margin = textFont(fontSize * sy, true).pixelSize() * 0.25 + 2;
  const QRectF box = QRectF(x * sx, y * sy, measuredWidth, measuredHeight)
                         .adjusted(-margin, -margin, margin, margin);
  const QRectF painted = transformMatrix ? FGraphicShape::mapRect(*transformMatrix, box) : box;
  return MathUtils::rectExpandToInclude(getBound(), painted);
}

void FGraphicText::transformEnd() {
  if (!transformMatrix) {
    transformedX = x;
    transformedY = y;
    return;
  }
  const auto [sx, sy] = pixelScale();
  if (sx == 0 || sy == 0) return;  // no drawing area to normalise against
  // The matrix works in pixels, so the corner is scaled up, mapped and scaled back. At a scale of
  // 1000 by 500, (0.1, 0.2) becomes (100, 100); a shift of 50 to the right gives (150, 100),
  // stored as (0.15, 0.2). x and y stay untransformed.
  const QPointF p = transformMatrix->map(QPointF(x * sx, y * sy));
  transformedX = p.x() / sx;
  transformedY = p.y() / sy;
}

std::array<QPointF, 4> FGraphicText::boxCorners() const {
  const auto [sx, sy] = pixelScale();
  const QPointF t(transformedX * sx, transformedY * sy);
  return {t, t + QPointF(measuredWidth, 0), t + QPointF(measuredWidth, measuredHeight),
          t + QPointF(0, measuredHeight)};
}

bool FGraphicText::intersect(QPointF a, QPointF b) {
  const auto c = boxCorners();
  QPainterPath box;
  box.setFillRule(Qt::WindingFill);
  box.moveTo(c[0]);
  for (int i = 1; i < 4; ++i) box.lineTo(c[i]);
  box.closeSubpath();
  return box.contains(a) || box.contains(b);
}

bool FGraphicText::intersectPath(const QPainterPath& lasso) {
  const auto c = boxCorners();
  // One corner inside the lasso is enough.
  return std::any_of(c.begin(), c.end(), [&](QPointF p) { return lasso.contains(p); });
}

bool FGraphicText::intersectRegion(const QRectF& r) {
  const auto box = boxCorners();
  if (std::any_of(box.begin(), box.end(), [&](QPointF p) { return MathUtils::rectContains(r, p); }))
    return true;
  const std::array<QPointF, 4> rc{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
  const std::vector<QPointF> polygon(box.begin(), box.end());
  if (std::any_of(rc.begin(), rc.end(),
                  [&](QPointF p) { return MathUtils::rayCastingAlgorithm(p, polygon); }))
    return true;
  // Catches shapes that cross with no corner of either inside the other, such as a wide flat
  // rectangle over a tall narrow box. The modulo joins the last corner to the first.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (MathUtils::doLinesIntersect(box[i], box[(i + 1) % 4], rc[j], rc[(j + 1) % 4]))
        return true;
    }
  }
  return false;
}

FGraphicPtr FGraphicText::clone() {
  auto copy = std::make_shared<FGraphicText>();
  copy->gid = makeCloneGid();
  copy->text = text;
  copy->fontSize = fontSize;
  copy->color = color;
  copy->x = x;
  copy->y = y;
  copy->measuredWidth = measuredWidth;
  copy->measuredHeight = measuredHeight;
  copy->setCanvasSize(curWidth, curHeight);
  copy->transformMatrix = transformMatrix;
  copy->relativeMatrix = relativeMatrix;
  copy->layerKind = layerKind;
  copy->modify(getProps());
  // Comes last because it derives transformedX and transformedY, which are not copied above, from
  // the position and matrix set by then.
  copy->transformEnd();
  return copy;
}

Json FGraphicText::getProps() {
  Json props = FGraphic::getProps();
  props["text"] = text;
  props["fontSize"] = fontSize;
  props["color"] = Utils::colorToHex(color);
  props["x"] = x;
  props["y"] = y;
  return props;
}

bool FGraphicText::modify(const Json& props) {
  if (!props.is_object()) return false;
  // Values wait in optionals until every check has passed; an empty one means the key was absent.
  std::optional<std::string> newText;
  if (const auto it = props.find("text"); it != props.end()) {
    if (!it->is_string()) return false;
    newText = it->get<std::string>();
  }
  std::optional<double> newSize, newX, newY;
  std::optional<QColor> newColor;
  if (!readReal(props, "fontSize", newSize) || !readReal(props, "x", newX) ||
      !readReal(props, "y", newY) || !FGraphicShape::readColor(props, newColor)) {
    return false;
  }
  if (newText) text = *newText;
  // Any finite size is accepted, even zero or a negative one; textFont raises it to at least 1
  // pixel when used.
  if (newSize) fontSize = *newSize;
  if (newColor) color = *newColor;
  // Only the untransformed position changes here. The hit tests keep the old corner until
  // transformEnd runs, and the old box size until the next draw.
  if (newX) x = *newX;
  if (newY) y = *newY;
  return true;
}
