#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "graphic/f_graphic.h"
#include "graphic/pen/pen_point.h"

// Turns the normalised samples of a stroke into a path in pixels.
class Pen {
 public:
  Pen() { resetPath(); }
  virtual ~Pen() = default;

  void setCanvasSize(int width, int height) {
    curWidth = width;
    curHeight = height;
  }
  // Empties the stroke before a rebuild; filled strokes use the non-zero rule, so overlapping
  // pieces never cut holes.
  void resetPath() {
    path = QPainterPath();
    path.setFillRule(Qt::WindingFill);
    ++pathGeneration_;
    nextPiece_ = 0;
    lastTaken_ = false;
  }
  // Changes whenever the path starts anew; between two changes it only grows at its end.
  quint64 pathGeneration() const { return pathGeneration_; }

  // Each returns the bounds of the piece it added (the zero rectangle when none).
  virtual QRectF moveTo(const PenPoint& sample) = 0;
  virtual QRectF lineTo(const PenPoint& sample) = 0;
  virtual void end() = 0;
  virtual void endWithPoint(const PenPoint& sample) = 0;

  QPainterPath path;
  int curWidth = 0;
  int curHeight = 0;
  double width = 0;  // in pixels: the stroke width, or the fountain pen's nib width
  // Set on a copy that a worker draws: the board's sizes belong to the UI thread and may change
  // meanwhile, so the copy takes the scale it was made at.
  std::optional<PixelScale> fixedPixelScale;

  // Not finite as a whole where any point is not.
  static QRectF boundOf(std::span<const QPointF> points) {
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (const QPointF& p : points) {
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return QRectF(NAN, NAN, NAN, NAN);
      l = std::min(l, p.x());
      r = std::max(r, p.x());
      t = std::min(t, p.y());
      b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
  }
  static QRectF boundOf(std::initializer_list<QPointF> points) {
    return boundOf(std::span<const QPointF>(points.begin(), points.size()));
  }

  // A draw clipped to a small area builds only the pieces of the stroke that reach it: a first
  // build with `measuring` set adds nothing and lists every piece the pen would add, a second
  // with `chosen` set (one flag per piece) adds the chosen ones alone. The pen's state runs
  // through every sample either way, so each chosen piece is the one the whole path holds.
  struct Piece {
    QRectF controls;  // every point the piece is built from (curves by their control points)
    QPointF from, to;
    bool startsSubpath = false;  // the whole path starts a subpath with it too
  };
  std::vector<Piece>* measuring = nullptr;
  const std::vector<char>* chosen = nullptr;
  bool choosing() const { return measuring || chosen; }

 private:
  quint64 pathGeneration_ = 0;
  size_t nextPiece_ = 0;
  bool lastTaken_ = false;

 protected:
  // Whether the next piece goes into the path (always when not choosing); afterGap tells that
  // the piece before it was left out, so a piece that continues a subpath must move first.
  bool takePiece(const QRectF& controls, QPointF from, QPointF to, bool startsSubpath,
                 bool* afterGap = nullptr) {
    if (afterGap) *afterGap = false;
    if (measuring) {
      measuring->push_back({controls, from, to, startsSubpath});
      return false;
    }
    if (!chosen) return true;
    const bool take = nextPiece_ < chosen->size() && (*chosen)[nextPiece_];
    ++nextPiece_;
    if (afterGap) *afterGap = !lastTaken_;
    lastTaken_ = take;
    return take;
  }

 protected:
  // The pixel scale is read anew at every operation, unless the copy carries its own.
  QPointF toPixels(QPointF normalised) const {
    const auto [sx, sy] =
        fixedPixelScale ? *fixedPixelScale : FGraphic::pixelScaleFor(curWidth, curHeight);
    return QPointF(normalised.x() * sx, normalised.y() * sy);
  }
};
