/*
 * Numbers the page background types from a running counter. Until initialized() runs, the codes
 * are 0; bitmap is not numbered there and keeps 0.
 */
#include "model/wb_bg_type.h"

int WBBgType::baseIndex = 0;
int WBBgType::grid = 0;
int WBBgType::emptySecond = 0;
int WBBgType::tianzige = 0;
int WBBgType::gridDense = 0;
int WBBgType::dot = 0;
int WBBgType::empty = 0;
int WBBgType::fourLineStaff = 0;
int WBBgType::coordinateGrid = 0;
int WBBgType::horizontalStripes = 0;
int WBBgType::verticalStripes = 0;
int WBBgType::english = 0;
int WBBgType::bitmap = 0;

// From a base of 0, grid becomes 1, dot 6 and english 13. A second call without reset() would
// continue at 15 for grid.
void WBBgType::initialized() {
  // b+2 and b+12 are skipped; the counter ends at b+14.
  grid = ++baseIndex;
  ++baseIndex;
  emptySecond = ++baseIndex;
  tianzige = ++baseIndex;
  gridDense = ++baseIndex;
  dot = ++baseIndex;
  empty = ++baseIndex;
  fourLineStaff = ++baseIndex;
  coordinateGrid = ++baseIndex;
  horizontalStripes = ++baseIndex;
  verticalStripes = ++baseIndex;
  ++baseIndex;
  english = ++baseIndex;
  ++baseIndex;
}

void WBBgType::reset() {
  baseIndex = grid = emptySecond = tianzige = gridDense = dot = empty = fourLineStaff =
      coordinateGrid = horizontalStripes = verticalStripes = english = bitmap = 0;
}
