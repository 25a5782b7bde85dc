/*
 * Collects the same contour twice as points arrive, once to stroke in dashes and once to fill.
 * moveTo starts a contour and line2 extends it, keeping both paths in step; onDraw paints the fill
 * first and the dashes over it.
 */
#include "graphic/f_graphic_dash_line.h"

#include "graphic/f_graphic_type.h"
#include "graphic/path_dasher.h"
#include "model/global_data_manager.h"

FGraphicDashLine::FGraphicDashLine() : fillPaint(QColor::fromRgba(0x33FF0000)) {
  const double r = GlobalDataManager::instance().getSizeRadio();
  outlinePaint.setColor(QColor::fromRgba(0xFFFF0000));
  // Fixed with the size ratio of the moment, while onDraw reads the ratio anew for the dash
  // lengths.
  outlinePaint.setWidthF(5 * r);
  outlinePaint.setCapStyle(Qt::RoundCap);
  outlinePaint.setJoinStyle(Qt::RoundJoin);
  fillPath.setFillRule(Qt::WindingFill);
}

int FGraphicDashLine::getType() const { return FGraphicType::typeDashLine; }

QRectF FGraphicDashLine::moveTo(QPointF p) {
  outlinePath.moveTo(p);
  fillPath.moveTo(p);
  return getBound();
}

QRectF FGraphicDashLine::line2(QPointF p) {
  outlinePath.lineTo(p);
  fillPath.lineTo(p);
  return getBound();
}

bool FGraphicDashLine::isEmpty() const {
  // Contours are a move followed by lines; any line to another point gives a length.
  for (int i = 1; i < outlinePath.elementCount(); ++i) {
    const auto e = outlinePath.elementAt(i);
    if (e.isMoveTo()) continue;
    const auto prev = outlinePath.elementAt(i - 1);
    if (e.x != prev.x || e.y != prev.y) return false;
  }
  return true;
}

QRectF FGraphicDashLine::getBound() {
  const double w = outlinePaint.widthF();
  // QPainterPath's bounds of a lone point are that point.
  QRectF r = outlinePath.elementCount() > 0 ? outlinePath.boundingRect() : QRectF();
  return r.adjusted(-w, -w, w, w);
}

void FGraphicDashLine::onDraw(QPainter& canvas) {
  if (!shown) return;
  const double r = GlobalDataManager::instance().getSizeRadio();
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, true);
  // A copy is closed, not fillPath: on a closed path the next line2 would start from the contour's
  // first point.
  QPainterPath closed = fillPath;
  closed.closeSubpath();
  canvas.fillPath(closed, fillPaint);
  // The line replaces what lies beneath it.
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  PathDasher::draw(canvas, outlinePath, 20 * r, 15 * r, outlinePaint);
  canvas.restore();
}

void FGraphicDashLine::unload() {
  outlinePath = QPainterPath();
  fillPath = QPainterPath();
  // A new QPainterPath fills by the odd-even rule, which would leave holes where the contour
  // overlaps itself.
  fillPath.setFillRule(Qt::WindingFill);
}
