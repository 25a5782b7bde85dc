#pragma once

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphic/f_graphic.h"
#include "graphic/f_graphic_trace.h"

class FPage;

// The rectangle eraser's hit-test engine over a fixed set of graphics: the shapes and texts of a
// page, or one group of its traces. Every rectangle handed over is tested, in order, on the UI
// thread: at once while the engine runs, else when it starts or stops. Candidates come from a
// grid of 100-pixel cells built from the bounds at creation; only the current user's shown
// graphics are tested exactly, and a hit hides the graphic with its name labels.
class CollisionCalculatorExecutor4Object {
 public:
  static constexpr double kCellSize = 100;
  // A graphic whose bound covers more cells than this is a candidate for every rectangle
  // instead (a bogus bound from a peer must not fill the memory with cells).
  static constexpr int64_t kMaxCellsPerGraphic = 4096;

  // Column range [firstColumn, endColumn) and row range [firstRow, endRow) of a rectangle.
  struct CellRange {
    int64_t firstColumn = 0;
    int64_t endColumn = 0;
    int64_t firstRow = 0;
    int64_t endRow = 0;
    // In reals: the product of two far-apart ranges overflows 64 bits.
    double count() const {
      return static_cast<double>(endColumn - firstColumn) * static_cast<double>(endRow - firstRow);
    }
  };

  // Shapes and texts.
  static std::unique_ptr<CollisionCalculatorExecutor4Object> _fromList(
      std::vector<FGraphicPtr> graphics, const std::shared_ptr<FPage>& page);
  // Traces; their transformed points are read when tested.
  static std::unique_ptr<CollisionCalculatorExecutor4Object> _fromMap(
      const std::vector<FGraphicTracePtr>& traces, const std::shared_ptr<FPage>& page);

  // Tests what is queued; from now on every rectangle is tested when it is handed over.
  void start();
  // Tests what is still queued, then stops: nothing handed over before is left untested.
  void stop();
  void addRect(const QRectF& rect);
  // Tests the queued rectangles in order.
  void run();
  // Every graphic and label hidden so far, in the order first hit.
  std::vector<FGraphicPtr> getDeletedGraphics() const;
  // The bounds of what was hidden since the last call, grown by 5; none when nothing was.
  std::optional<QRectF> takeHiddenArea();

  bool isRunning() const { return isRunning_; }
  std::size_t pendingCount() const { return pendingRects.size(); }

  static CellRange cellRangeOf(const QRectF& r);
  // Segment a-b crosses a side of r (sides top, right, bottom, left).
  static bool lineIntersectsRect(QPointF a, QPointF b, const QRectF& r);
  // Strict crossing: touching, an end on the other segment and collinear overlap do not count.
  static bool linesIntersect(QPointF p1, QPointF p2, QPointF p3, QPointF p4);
  static double _direction(QPointF a, QPointF b, QPointF c);

 private:
  CollisionCalculatorExecutor4Object(const std::shared_ptr<FPage>& page, bool tracesOnly);

  void _buildSpatialCache(const std::vector<FGraphicPtr>& graphics);
  void _calculateRectHitWithIndexing(const QRectF& r);
  void _performPreciseCollisionCheck(const FGraphicPtr& g, const QRectF& r);
  void _dealTraceCollision(const FGraphicPtr& g, const QRectF& r);
  void dealDeleteObject(const FGraphicPtr& g);
  void recordHidden(const FGraphicPtr& g);
  static bool isOwnGraphic(const FGraphic& g, const std::string& userNumber);

  std::deque<QRectF> pendingRects;
  bool isRunning_ = false;
  bool isProcessing = false;
  std::weak_ptr<FPage> page_;
  bool hasTracePoints;
  std::map<const FGraphic*, FGraphicTracePtr> tracePoints;
  std::unordered_map<int64_t, std::vector<FGraphicPtr>> spatialCache;
  std::vector<FGraphicPtr> oversized;
  std::vector<std::string> deletedOrder;
  std::map<std::string, FGraphicPtr> deletedMap;
  std::optional<QRectF> hiddenArea;
};
