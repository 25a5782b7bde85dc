#pragma once

#include <QColor>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "graphic/f_auto_update_color_interface.h"
#include "graphic/f_graphic.h"
#include "graphic/f_single_path_drawer.h"
#include "graphic/pen/pen.h"
#include "graphic/pen/pen_point.h"
#include "graphic/pen/pen_point_list.h"
#include "graphic/pen/pen_type.h"

// A free-hand pen stroke: normalised samples, rebuilt through the pen at every draw so that the
// stroke follows the window size and the size ratio.
class FGraphicTrace : public FGraphic, public FAutoUpdateColorInterface {
 public:
  // The most a peer reads of a stroke: more samples, or a longer path (the sum of its segments in
  // page sides, normalised units), and the stroke is refused. Qt strokes a long path that crosses
  // itself in time that grows far faster than its length.
  static constexpr size_t kMaxSentPoints = 20000;
  static constexpr double kMaxSentLength = 32.0;
  // The length of the polyline through the samples, in normalised units, summed in their order.
  static double pathLength(const std::vector<PenPoint>& samples);
  // What the segment to the next sample adds to that length.
  static double segmentLength(const PenPoint& from, const PenPoint& to);

  FGraphicTrace();

  int getType() const override;

  // A new pen of the kind; the caller sets the size after choosing the pen.
  void setPen(PenType type);
  Pen& pen() { return *pen_; }
  const Pen& pen() const { return *pen_; }
  // What the trace reports and saves: NORMALPEN or FOUNTAINPEN_WITHSPEED.
  PenType penType() const;
  bool hasNormalPen() const;

  // The first positive size stays in penSize; every call sets the drawn width.
  void setPenSize(double size);
  void setPenColor(const QColor& color) { singlePathDrawer.paint.color = color; }
  QColor getPenColor() const { return singlePathDrawer.paint.color; }
  // The colour as drawn, with the trace's own alpha: a translucent marker is never "black".
  QRgb getGraphicColor() override {
    QColor drawn = getPenColor();
    drawn.setAlpha(std::clamp(alpha, 0, 255));
    return drawn.rgba();
  }
  void setGraphicColor(QRgb argb) override { setPenColor(QColor::fromRgba(argb)); }
  void setCanvasSize(int width, int height) override;

  QRectF moveTo(const PenPoint& sample) { return pen_->moveTo(sample); }
  void addPoint(const PenPoint& sample);
  // Rebuilds the stroke from the samples; their clones become the points.
  void setPointList(const std::vector<PenPoint>& list);
  // The same without building the path: a received stroke is first drawn on the workers, and its
  // bound is taken from there (or from a path built when asked before).
  void setPointListUnbuilt(const std::vector<PenPoint>& list);
  // The same with samples that are clones already, taken as they are.
  void adoptPointListUnbuilt(std::vector<PenPoint> clones);
  // The source's samples, shared until either changes them, without building the path: a copy
  // costs no samples of its own. The source's bound is taken when it holds for this stroke.
  void sharePointListOf(const FGraphicTrace& source);
  // The transformed points become clones of the points.
  void setTransformedPointList();
  void transformPoints();
  void transformEnd() override { transformPoints(); }
  // Finishes the pen's path, at the given sample when there is one.
  void end(const std::optional<PenPoint>& sample);

  void onDraw(QPainter& canvas) override;
  // The pen width and the paint as a draw sets them: the current size ratio and the opacity.
  const FSinglePathDrawer::Paint& preparePaint();
  QRectF getBound() override;
  bool intersect(QPointF a, QPointF b) override;
  // The smallest and largest pixel coordinates of its points: no segment of it lies outside.
  std::pair<QPointF, QPointF> pointBox() const;
  bool intersectPath(const QPainterPath& lasso) override;
  FGraphicPtr clone() override;
  Json getProps() override;
  bool modify(const Json& props) override;
  void release() override;
  void releaseDrawingData() override;

  // What another thread needs to draw the stroke as draw does, without touching the trace: a
  // fresh pen of the same kind and width, the paint, the matrix and the samples as they are now
  // (shared, not copied). None while hidden.
  struct RenderCopy {
    std::unique_ptr<Pen> pen;
    FSinglePathDrawer drawer;
    std::optional<Matrix4> transform;
    double grow = 0;  // what getBound adds around the path
    std::shared_ptr<const std::vector<PenPoint>> points;
    // Draws path (the pen's, built elsewhere) with the copy's paint and matrix.
    void draw(QPainter& canvas, QPainterPath path) const;
  };
  std::optional<RenderCopy> renderCopy();
  // The path of the samples as the pen builds it.
  static void buildPathOf(Pen& pen, const std::vector<PenPoint>& samples);
  // After another thread drew it: a committed stroke keeps only the bound of the path drawn.
  void adoptDrawnPath(const QRectF& pathBound);

  // The latest draw that built only the part of the stroke its clip reaches: the pieces of the
  // stroke, and those drawn. None when the latest draw drew the whole stroke.
  struct PartDrawn {
    size_t pieces = 0;
    size_t drawn = 0;
  };
  std::optional<PartDrawn> lastPartDrawn;

  int alpha = 255;
  FSinglePathDrawer singlePathDrawer;
  PenPointList points;  // normalised, untransformed, in input order
  double penSize = -1;  // as chosen, before the size ratio
  // The points through the transform matrix, read by hit tests. A refit only notes its matrix
  // and scale; the points are mapped when first read, as they would have been then.
  const std::vector<PenPoint>& transformedPoints() const;
  std::vector<PenPoint>& mutableTransformedPoints();

 private:
  QPointF toPixels(QPointF normalised) const;
  // The pen's path from the points, at the current pixel scale.
  void buildPath();
  // Drops the path of a committed stroke, keeping its bound.
  void releasePath();
  // Notes the scale and width the released bound holds for.
  void noteReleasedScale();
  // A committed stroke whose path was let go, drawn on a painter clipped to part of it: builds
  // and draws only the pieces that reach the clip, which give the pixels of the whole stroke
  // there. False, drawing nothing, when the whole stroke is to be drawn.
  bool drawPart(QPainter& canvas);

  struct Refit {
    Matrix4 matrix;
    double sx, sy;
  };
  void applyRefit() const;

  // Copies the points into the transformed list when the points stand for it.
  void ownTransformedPoints() const;

  mutable std::vector<PenPoint> transformedPoints_;
  // The transformed points are the points themselves (none kept apart): a stroke never moved
  // holds its samples once.
  mutable bool mirrorsPoints_ = true;
  mutable std::optional<Refit> refit_;
  bool pathReleased_ = false;
  bool boundPending_ = false;  // released before any path was built
  QRectF releasedBound_;
  PixelScale releasedScale_{0, 0};
  double releasedWidth_ = 0;

  std::unique_ptr<Pen> pen_;
};

using FGraphicTracePtr = std::shared_ptr<FGraphicTrace>;
