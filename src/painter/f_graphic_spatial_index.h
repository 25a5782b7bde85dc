#pragma once

#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "graphic/f_graphic.h"

// Where each graphic of the page in the cache picture lies, to find the graphics that overlap an
// area without walking the page. A uniform grid of square cells: the board is a bounded canvas
// whose strokes are small next to it, so a fixed grid answers as fast as a tree, updates in place
// when one graphic moves, and needs no dependency. Bounds that would cover too many cells (or
// are not finite) sit in one list that every query checks.
class FGraphicSpatialIndex {
 public:
  explicit FGraphicSpatialIndex(double cellSize = 64);
  FGraphicSpatialIndex(const FGraphicSpatialIndex&) = delete;
  FGraphicSpatialIndex& operator=(const FGraphicSpatialIndex&) = delete;
  // Moving keeps the records where they are: the cells point at them.
  FGraphicSpatialIndex(FGraphicSpatialIndex&&) = default;
  FGraphicSpatialIndex& operator=(FGraphicSpatialIndex&&) = default;

  // Files the graphic under its bound (logical pixels), replacing the bound it had.
  void insert(const FGraphicPtr& g, const QRectF& bound);
  // The same from a weak reference, for an index filed on another thread than the page's.
  void insert(const FGraphic* key, std::weak_ptr<FGraphic> g, const QRectF& bound);
  void remove(const FGraphic* g);
  void clear();

  bool contains(const FGraphic* g) const;
  std::optional<QRectF> boundOf(const FGraphic* g) const;
  // The live graphics whose bound overlaps the area, in no particular order.
  std::vector<FGraphicPtr> query(const QRectF& area) const;
  size_t size() const { return records_.size(); }

 private:
  struct Record {
    const FGraphic* key;
    std::weak_ptr<FGraphic> graphic;
    QRectF bound;
    bool oversized = false;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // cells covered, inclusive
    mutable uint64_t stamp = 0;            // last query that saw it
  };

  static uint64_t cellKey(int x, int y);
  bool cellRange(const QRectF& r, int& x0, int& y0, int& x1, int& y1) const;
  void unlink(Record& record);
  void link(Record& record);

  // The filed keys once more, in a flat table (open addressing, at most half full): a caller may
  // ask for every graphic of a large page in a row, and a lookup in records_ costs a cache miss
  // each.
  size_t homeOf(const FGraphic* key) const;
  void addKey(const FGraphic* key);
  void removeKey(const FGraphic* key);

  double cellSize_;
  std::vector<const FGraphic*> keys_;  // none: a free slot; the size is a power of two
  std::unordered_map<const FGraphic*, Record> records_;
  std::unordered_map<uint64_t, std::vector<Record*>> cells_;
  std::vector<Record*> oversized_;
  mutable uint64_t queryStamp_ = 0;
};
