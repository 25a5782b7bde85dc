/*
 * Finds the graphics near an area by filing a record of each in the grid cells its bound covers.
 * insert fills the record, then link puts pointers to it into cells_, or into oversized_ when
 * cellRange refuses the bound; unlink undoes that and must run before the record's cells change or
 * the record is erased. query gathers candidates from these lists and tests their real bounds.
 * keys_ repeats the keys of records_ for contains, so the two must change together.
 */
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

// Bounds that only touch do not overlap, yet one of zero height does: a level line at y 5 overlaps
// 0 to 10.
bool boundsOverlap(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
         b.top() < a.bottom();
}

}  // namespace

FGraphicSpatialIndex::FGraphicSpatialIndex(double cellSize)
    : cellSize_(std::isfinite(cellSize) && cellSize >= 1 ? cellSize : 64) {}

uint64_t FGraphicSpatialIndex::cellKey(int x, int y) {
  // Casting y to 32 bits unsigned keeps a negative y from spreading its sign into the half that
  // holds x.
  return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

bool FGraphicSpatialIndex::cellRange(const QRectF& r, int& x0, int& y0, int& x1, int& y1) const {
  const double l = std::floor(r.left() / cellSize_), t = std::floor(r.top() / cellSize_);
  const double rr = std::floor(r.right() / cellSize_), b = std::floor(r.bottom() / cellSize_);
  for (double v : {l, t, rr, b})
    if (!std::isfinite(v) || std::abs(v) > kMaxCellCoordinate) return false;
  // With 64-pixel cells, 0 to 2047 each way covers 32 x 32 = 1024 cells and passes; 0 to 2048 also
  // reaches cell 32, and 33 x 33 = 1089 fails.
  if ((rr - l + 1) * (b - t + 1) > double(kMaxCellsPerGraphic)) return false;
  x0 = int(l), y0 = int(t), x1 = int(rr), y1 = int(b);
  return true;
}

size_t FGraphicSpatialIndex::homeOf(const FGraphic* key) const {
  const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL;
  // The mask acts as a remainder only because the table size is a power of two, and not zero.
  return size_t(h >> 32) & (keys_.size() - 1);
}

bool FGraphicSpatialIndex::contains(const FGraphic* g) const {
  if (!g || keys_.empty()) return false;
  const size_t mask = keys_.size() - 1;
  for (size_t i = homeOf(g);; i = (i + 1) & mask) {
    if (keys_[i] == g) return true;
    if (!keys_[i]) return false;
  }
}

void FGraphicSpatialIndex::addKey(const FGraphic* key) {
  // Runs before the record is added, hence the + 1. With 64 slots and 32 records, 66 > 64 grows
  // the table to 128; the keys are placed again because their home depends on the size.
  if (2 * (records_.size() + 1) > keys_.size()) {
    size_t capacity = 64;
    while (capacity < 4 * records_.size()) capacity *= 2;
    std::vector<const FGraphic*> old(capacity, nullptr);
    old.swap(keys_);
    for (const FGraphic* k : old)
      if (k && k != key) addKey(k);
  }
  const size_t mask = keys_.size() - 1;
  size_t i = homeOf(key);
  while (keys_[i] && keys_[i] != key) i = (i + 1) & mask;
  keys_[i] = key;
}

void FGraphicSpatialIndex::removeKey(const FGraphic* key) {
  if (keys_.empty()) return;
  const size_t mask = keys_.size() - 1;
  size_t hole = homeOf(key);
  while (keys_[hole] != key) {
    if (!keys_[hole]) return;
    hole = (hole + 1) & mask;
  }
  keys_[hole] = nullptr;
  // Later keys of the run move into the hole unless that would put them before their home.
  for (size_t j = (hole + 1) & mask; keys_[j]; j = (j + 1) & mask) {
    const size_t home = homeOf(keys_[j]);
    // Say the hole is 5 and the key sits at 7: with home 6 it stays, with home 5 it must move, or
    // a search from 5 would stop at the free slot. The second form is for a run that wraps round
    // the table's end.
    const bool staysPut = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (staysPut) continue;
    keys_[hole] = keys_[j];
    keys_[j] = nullptr;
    hole = j;
  }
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
  if (!records_.count(key)) addKey(key);
  auto [it, added] = records_.try_emplace(key);
  Record& record = it->second;
  if (!added) {
    // An expired reference under the same key means another graphic may now live at a dead one's
    // address, so it is filed afresh.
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
  removeKey(g);
}

void FGraphicSpatialIndex::clear() {
  keys_.clear();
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
  // The stamp lets a graphic that sits in several cells be considered once. It writes to the
  // records, so queries of one index must not run at the same time.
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
