#pragma once

#include <QRectF>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graphic/f_graphic.h"

class FPage;
class FWhiteBoardPainter;

// Records the cache picture again inside one area only: the background and the graphics whose
// bounds meet the area, clipped to it, in drawing order, then the name labels. Outside the area
// the picture is kept. Gives the pixels of a full rebuild at the cost of the graphics nearby,
// found through a grid of the page's drawing order that is built again when the order changes.
class AreaCacheRebuilder {
 public:
  static constexpr double kCellSize = 128;

  // Falls back to a full rebuild when the cache holds no picture yet.
  void rebuild(FWhiteBoardPainter& painter, const std::shared_ptr<FPage>& page, const QRectF& area);
  // Drops the grid (a new page, or before a burst of changes to the order).
  void reset();

  // How many graphics the last rebuild drew (benchmarks and tests).
  int lastDrawnCount() const { return lastDrawn_; }

 private:
  bool indexMatches(const FPage& page) const;
  void buildIndex(const FPage& page);
  // Positions in the drawing order of the graphics that may meet the area, ascending.
  std::vector<std::size_t> candidatesFor(const QRectF& area) const;

  const FPage* indexedPage_ = nullptr;
  std::vector<const FGraphic*> indexedOrder_;
  std::unordered_map<int64_t, std::vector<std::size_t>> cells_;
  std::vector<std::size_t> everywhere_;  // bounds too large or not finite for the grid
  int lastDrawn_ = 0;
};
