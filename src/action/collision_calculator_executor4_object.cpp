/*
 * Turns queued rectangles into hidden graphics in two stages: a grid lookup gathers candidates by
 * paint bound, then an exact test decides on each. The factories fill the grid once, so a
 * graphic's bound at creation decides where it is looked for, while its shown flag and owner are
 * read when a rectangle is tested. Hits collect in deletedMap and deletedOrder, which back
 * getDeletedGraphics(), and their area grows in hiddenArea until takeHiddenArea() empties it.
 */
#include "action/collision_calculator_executor4_object.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <unordered_set>

#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/math_utils.h"
#include "page/f_page.h"

namespace {

using Engine = CollisionCalculatorExecutor4Object;

// Cell indices of outside bounds stay far inside int64 before any arithmetic on them.
constexpr double kCellIndexLimit = 1e12;

int64_t cellIndex(double v, bool roundUp) {
  const double c = roundUp ? std::ceil(v / Engine::kCellSize) : std::floor(v / Engine::kCellSize);
  // NaN would pass through clamp() unchanged, and casting it to an integer is undefined.
  // Infinities need no such check, as they clamp to the limit.
  if (std::isnan(c)) return 0;
  return static_cast<int64_t>(std::clamp(c, -kCellIndexLimit, kCellIndexLimit));
}

// The mask keeps a negative row's sign bits out of the column half: column 2, row -1 gives
// 0x2ffffffff.
int64_t cellKey(int64_t column, int64_t row) {
  // Both fit in 32 bits for every board the grid is used on; folding keeps them apart.
  return (column << 32) ^ (row & 0xffffffffLL);
}

bool isFiniteRect(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
         std::isfinite(r.bottom());
}

QRectF padded(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

}  // namespace

CollisionCalculatorExecutor4Object::CollisionCalculatorExecutor4Object(
    const std::shared_ptr<FPage>& page, bool tracesOnly)
    : page_(page), hasTracePoints(tracesOnly) {}

std::unique_ptr<Engine> Engine::_fromList(std::vector<FGraphicPtr> graphics,
                                          const std::shared_ptr<FPage>& page) {
  std::unique_ptr<Engine> engine(new Engine(page, false));
  engine->_buildSpatialCache(graphics);
  return engine;
}

std::unique_ptr<Engine> Engine::_fromMap(const std::vector<FGraphicTracePtr>& traces,
                                         const std::shared_ptr<FPage>& page) {
  std::unique_ptr<Engine> engine(new Engine(page, true));
  std::vector<FGraphicPtr> graphics;
  graphics.reserve(traces.size());
  for (const auto& t : traces) {
    if (!t) continue;
    // The stored pointer keeps the trace alive, so the raw key stays valid; _dealTraceCollision()
    // uses it to get from a plain graphic back to its trace.
    engine->tracePoints.emplace(t.get(), t);
    graphics.push_back(t);
  }
  engine->_buildSpatialCache(graphics);
  return engine;
}

// Starts round down and ends round up, which makes the end exclusive: left 150 and right 320 give
// columns [1, 4), while a right edge of exactly 300 gives [1, 3).
Engine::CellRange Engine::cellRangeOf(const QRectF& r) {
  return {cellIndex(r.left(), false), cellIndex(r.right(), true), cellIndex(r.top(), false),
          cellIndex(r.bottom(), true)};
}

void Engine::_buildSpatialCache(const std::vector<FGraphicPtr>& graphics) {
  spatialCache.clear();
  oversized.clear();
  for (const auto& g : graphics) {
    const QRectF b = g->paintBound();
    // Without finite edges no cells can be worked out, so the graphic is considered for every
    // rectangle instead.
    if (!isFiniteRect(b)) {
      oversized.push_back(g);
      continue;
    }
    const CellRange cells = cellRangeOf(b);
    if (cells.endColumn <= cells.firstColumn || cells.endRow <= cells.firstRow) continue;
    if (cells.count() > static_cast<double>(kMaxCellsPerGraphic)) {
      oversized.push_back(g);
      continue;
    }
    for (int64_t c = cells.firstColumn; c < cells.endColumn; ++c)
      for (int64_t r = cells.firstRow; r < cells.endRow; ++r)
        spatialCache[cellKey(c, r)].push_back(g);
  }
}

void Engine::start() {
  isRunning_ = true;
  run();
}

void Engine::stop() {
  run();
  isRunning_ = false;
}

void Engine::addRect(const QRectF& rect) {
  pendingRects.push_back(rect);
  if (isRunning_) run();
}

void Engine::run() {
  // A call made from inside a test returns here; the outer loop rechecks the queue after each test
  // and picks up what was added.
  if (isProcessing) return;
  isProcessing = true;
  while (!pendingRects.empty()) {
    const QRectF r = pendingRects.front();
    // Taken off before the test, so a rectangle whose test throws is not tried again.
    pendingRects.pop_front();
    if (MathUtils::rectIsEmpty(r)) continue;
    // A failing test costs its rectangle only; the ones after it are still tested.
    try {
      _calculateRectHitWithIndexing(r);
    } catch (const std::exception& e) {
      qDebug().noquote() << "FATAL ERROR in run() loop: " << e.what();
    }
  }
  isProcessing = false;
}

// An empty number matches nobody, so a graphic without a known owner is never taken for the user's
// own.
bool Engine::isOwnGraphic(const FGraphic& g, const std::string& userNumber) {
  return g.userInfo && !g.userInfo->qxNumber.empty() && g.userInfo->qxNumber == userNumber;
}

void Engine::_calculateRectHitWithIndexing(const QRectF& r) {
  const auto& user = GlobalDataManager::instance().userInfo;
  const std::string number = user ? user->qxNumber : std::string();
  if (number.empty()) return;  // no graphic can be the current user's
  std::vector<FGraphicPtr> candidates;
  std::unordered_set<const FGraphic*> seen;
  // A graphic is filed under each cell it covers, so a lookup can meet it repeatedly; the set lets
  // it in once.
  const auto consider = [&](const FGraphicPtr& g) {
    if (seen.insert(g.get()).second) candidates.push_back(g);
  };
  const CellRange cells = cellRangeOf(r);
  // Caps the cell lookups for one rectangle. One of 6500 by 6500 at the origin covers 65 * 65 =
  // 4225 cells, over the 4096 allowed, so the filled cells are walked instead.
  if (cells.count() <= static_cast<double>(kMaxCellsPerGraphic)) {
    for (int64_t c = cells.firstColumn; c < cells.endColumn; ++c) {
      for (int64_t row = cells.firstRow; row < cells.endRow; ++row) {
        const auto it = spatialCache.find(cellKey(c, row));
        if (it == spatialCache.end()) continue;
        for (const auto& g : it->second) consider(g);
      }
    }
  } else {
    for (const auto& [key, list] : spatialCache)
      for (const auto& g : list) consider(g);
  }
  for (const auto& g : oversized) consider(g);
  for (const auto& g : candidates) {
    // Hidden meanwhile (a peer's undo or delete, or hit before): not this erase's to record.
    if (!g->shown || !isOwnGraphic(*g, number)) continue;
    _performPreciseCollisionCheck(g, r);
  }
}

void Engine::_performPreciseCollisionCheck(const FGraphicPtr& g, const QRectF& r) {
  // Traces never reach isHitByEraser(). In an engine made by _fromList() they are left alone, as
  // _dealTraceCollision() returns at once there.
  if (g->getType() == FGraphicType::typeTrace) {
    _dealTraceCollision(g, r);
    return;
  }
  if (g->isHitByEraser(r)) dealDeleteObject(g);
}

void Engine::_dealTraceCollision(const FGraphicPtr& g, const QRectF& r) {
  if (!hasTracePoints) return;
  const auto it = tracePoints.find(g.get());
  if (it == tracePoints.end()) return;
  const FGraphicTracePtr& trace = it->second;
  const std::vector<PenPoint>& points = trace->transformedPoints();
  if (points.empty()) return;
  const auto& global = GlobalDataManager::instance();
  if (!isOwnGraphic(*trace, global.userInfo ? global.userInfo->qxNumber : std::string())) return;

  const QRectF b = trace->getBound();
  // Touching edges count as disjoint, and so does a bound without width: x 50 to 50 against 0 to
  // 100 compares 50 >= 50. Containment of opposite corners is therefore checked before giving up.
  const bool disjoint = std::max(b.left(), r.left()) >= std::min(b.right(), r.right()) ||
                        std::max(b.top(), r.top()) >= std::min(b.bottom(), r.bottom());
  if (disjoint) {
    const bool bHoldsR =
        MathUtils::rectContains(b, r.topLeft()) && MathUtils::rectContains(b, r.bottomRight());
    const bool rHoldsB =
        MathUtils::rectContains(r, b.topLeft()) && MathUtils::rectContains(r, b.bottomRight());
    if (!bHoldsR && !rHoldsB) return;
  }

  // Brings the points into the rectangle's units. With isInfinity set, the trace's own size counts
  // too: drawer width 1000, curWidth 3840 and screenWidth 1920 give sx 2000, so x 0.25 lands at
  // 500.
  double sx = global.getDrawerWidth();
  double sy = global.getDrawerHeight();
  if (global.isInfinity && global.screenWidth > 0 && global.screenHeight > 0) {
    sx = sx * trace->curWidth / global.screenWidth;
    sy = sy * trace->curHeight / global.screenHeight;
  }
  const auto pixel = [sx, sy](const PenPoint& p) {
    return QPointF(p.point.x() * sx, p.point.y() * sy);
  };
  bool hit = false;
  // Points go first because a stroke wholly inside the rectangle crosses no side, and a single
  // point has no segment to test.
  for (const PenPoint& p : points) {
    if (MathUtils::rectContains(r, pixel(p))) {
      hit = true;
      break;
    }
  }
  // Catches a stroke passing through between two points: with r from (0, 0) to (10, 10), (-5, 5)
  // and (15, 5) are both outside, yet their segment crosses two sides.
  for (std::size_t i = 0; !hit && i + 1 < points.size(); ++i)
    hit = lineIntersectsRect(pixel(points[i]), pixel(points[i + 1]), r);
  if (hit) dealDeleteObject(trace);
}

bool Engine::lineIntersectsRect(QPointF a, QPointF b, const QRectF& r) {
  const QPointF tl(r.left(), r.top()), tr(r.right(), r.top());
  const QPointF br(r.right(), r.bottom()), bl(r.left(), r.bottom());
  return linesIntersect(a, b, tl, tr) || linesIntersect(a, b, tr, br) ||
         linesIntersect(a, b, br, bl) || linesIntersect(a, b, bl, tl);
}

// The ends of each segment must lie on opposite sides of the other's line. For (0, 0)-(10, 10) and
// (0, 10)-(10, 0) the values are 100, -100, -100 and 100, a crossing.
bool Engine::linesIntersect(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  const double d1 = _direction(p3, p4, p1);
  const double d2 = _direction(p3, p4, p2);
  const double d3 = _direction(p1, p2, p3);
  const double d4 = _direction(p1, p2, p4);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// A cross product whose sign tells on which side of the line a-b the point c lies; zero means on
// the line.
double Engine::_direction(QPointF a, QPointF b, QPointF c) {
  return (c.x() - a.x()) * (b.y() - a.y()) - (b.x() - a.x()) * (c.y() - a.y());
}

void Engine::recordHidden(const FGraphicPtr& g) {
  const QRectF b = g->paintBound();
  // isNull() needs both width and height to be zero, so the bound of a level line still counts. A
  // non-finite one would spoil the union for good.
  if (b.isNull() || !isFiniteRect(b)) return;
  const QRectF area = padded(b, 5);
  hiddenArea = hiddenArea ? MathUtils::rectExpandToInclude(*hiddenArea, area) : area;
}

void Engine::dealDeleteObject(const FGraphicPtr& g) {
  const bool wasShown = g->shown;
  g->shown = false;
  if (deletedMap.count(g->gid)) return;
  deletedMap[g->gid] = g;
  deletedOrder.push_back(g->gid);
  if (wasShown) recordHidden(g);
  const auto page = page_.lock();
  // With the page gone the graphic is still hidden and recorded; only its labels are not looked
  // up.
  if (!page || !page->graphicManager) return;
  for (const auto& label : page->graphicManager->nameLabelList) {
    if (label->ownerGid != g->gid) continue;
    const bool labelShown = label->shown;
    label->shown = false;
    // A label may already be listed from a hit of its own; the check keeps each gid in
    // deletedOrder once.
    if (!deletedMap.count(label->gid)) deletedOrder.push_back(label->gid);
    deletedMap[label->gid] = label;
    if (labelShown) recordHidden(label);
  }
}

std::vector<FGraphicPtr> Engine::getDeletedGraphics() const {
  std::vector<FGraphicPtr> out;
  out.reserve(deletedOrder.size());
  // at() finds every id, since dealDeleteObject() enters each gid in both containers.
  for (const auto& id : deletedOrder) out.push_back(deletedMap.at(id));
  return out;
}

std::optional<QRectF> Engine::takeHiddenArea() {
  auto area = hiddenArea;
  hiddenArea.reset();
  return area;
}
