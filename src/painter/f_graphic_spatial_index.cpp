#include "painter/f_graphic_spatial_index.h"

#include <algorithm>
#include <cmath>

namespace {

// A bound over more cells than this is cheaper to test on every query than to file.
constexpr int64_t kMaxCellsPerGraphic = 1024;
// Cell coordinates stay well inside an int whatever the bound.
constexpr double kMaxCellCoordinate = 1 << 20;

template <typename T>
void eraseValue(std::vector<T>& list, T value) {
  const auto it = std::find(list.begin(), list.end(), value);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

bool boundsOverlap(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
         b.top() < a.bottom();
}

}  // namespace

FGraphicSpatialIndex::FGraphicSpatialIndex(double cellSize)
    : cellSize_(std::isfinite(cellSize) && cellSize >= 1 ? cellSize : 64) {}

uint64_t FGraphicSpatialIndex::cellKey(int x, int y) {
  return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

bool FGraphicSpatialIndex::cellRange(const QRectF& r, int& x0, int& y0, int& x1, int& y1) const {
  const double l = std::floor(r.left() / cellSize_), t = std::floor(r.top() / cellSize_);
  const double rr = std::floor(r.right() / cellSize_), b = std::floor(r.bottom() / cellSize_);
  for (double v : {l, t, rr, b})
    if (!std::isfinite(v) || std::abs(v) > kMaxCellCoordinate) return false;
  if ((rr - l + 1) * (b - t + 1) > double(kMaxCellsPerGraphic)) return false;
  x0 = int(l), y0 = int(t), x1 = int(rr), y1 = int(b);
  return true;
}

void FGraphicSpatialIndex::link(Record& record) {
  record.oversized = !cellRange(record.bound, record.x0, record.y0, record.x1, record.y1);
  if (record.oversized) {
    oversized_.push_back(&record);
    return;
  }
  for (int x = record.x0; x <= record.x1; ++x)
    for (int y = record.y0; y <= record.y1; ++y) cells_[cellKey(x, y)].push_back(&record);
}

void FGraphicSpatialIndex::unlink(Record& record) {
  if (record.oversized) {
    eraseValue(oversized_, &record);
    return;
  }
  for (int x = record.x0; x <= record.x1; ++x) {
    for (int y = record.y0; y <= record.y1; ++y) {
      const auto it = cells_.find(cellKey(x, y));
      if (it == cells_.end()) continue;
      eraseValue(it->second, &record);
      if (it->second.empty()) cells_.erase(it);
    }
  }
}

void FGraphicSpatialIndex::insert(const FGraphicPtr& g, const QRectF& bound) {
  if (!g) return;
  insert(g.get(), g, bound);
}

void FGraphicSpatialIndex::insert(const FGraphic* key, std::weak_ptr<FGraphic> g,
                                  const QRectF& bound) {
  if (!key) return;
  auto [it, added] = records_.try_emplace(key);
  Record& record = it->second;
  if (!added) {
    if (record.bound == bound && !record.graphic.expired()) return;
    unlink(record);
  }
  record.key = key;
  record.graphic = std::move(g);
  record.bound = bound;
  link(record);
}

void FGraphicSpatialIndex::remove(const FGraphic* g) {
  const auto it = records_.find(g);
  if (it == records_.end()) return;
  unlink(it->second);
  records_.erase(it);
}

void FGraphicSpatialIndex::clear() {
  records_.clear();
  cells_.clear();
  oversized_.clear();
}

std::optional<QRectF> FGraphicSpatialIndex::boundOf(const FGraphic* g) const {
  const auto it = records_.find(g);
  if (it == records_.end()) return std::nullopt;
  return it->second.bound;
}

std::vector<FGraphicPtr> FGraphicSpatialIndex::query(const QRectF& area) const {
  std::vector<FGraphicPtr> found;
  if (area.isEmpty()) return found;
  const uint64_t stamp = ++queryStamp_;
  const auto consider = [&](const Record* record) {
    if (record->stamp == stamp) return;
    record->stamp = stamp;
    if (!boundsOverlap(record->bound, area)) return;
    if (auto g = record->graphic.lock()) found.push_back(std::move(g));
  };
  for (const Record* record : oversized_) consider(record);
  int x0, y0, x1, y1;
  if (!cellRange(area, x0, y0, x1, y1)) {
    for (const auto& [key, record] : records_) consider(&record);
    return found;
  }
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      const auto it = cells_.find(cellKey(x, y));
      if (it == cells_.end()) continue;
      for (const Record* record : it->second) consider(record);
    }
  }
  return found;
}
