#pragma once

#include <vector>

#include "graphic/pen/pen_point.h"
#include "parser/graphic/f_graphic_loader.h"
#include "parser/graphic/f_graphic_saver.h"

// Free-hand strokes: pen colour, size and kind, and the samples.
class FGraphicTraceSaver : public FGraphicSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FGraphic& graphic) override;
};

// A peer's stroke beyond either bound is refused with a log line: Qt strokes a long path that
// crosses itself in time that grows far faster than its length (a few dozen strokes across the
// page take a second), and every board and every later joiner would pay it. A hand-drawn stroke
// stays well inside both.
class FGraphicTraceLoader : public FGraphicLoader {
 public:
  static constexpr size_t kMaxRemotePoints = 20000;
  // The sum of the segments' lengths, in page sides (normalised units).
  static constexpr double kMaxRemoteLength = 32.0;
  // The length of the polyline through the samples, in normalised units.
  static double pathLength(const std::vector<PenPoint>& samples);

 protected:
  FGraphicPtr loadChildToGraphic4Remote(const Json& map) override;
};
