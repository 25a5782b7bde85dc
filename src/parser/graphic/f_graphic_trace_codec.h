#pragma once

#include <memory>
#include <vector>

#include "graphic/f_graphic_trace.h"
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
// page take a second), and every board and every later joiner would pay it. The pen of this
// board ends a stroke at the bound and goes on with a new one, so that its peers take it all.
class FGraphicTraceLoader : public FGraphicLoader {
 public:
  static constexpr size_t kMaxRemotePoints = FGraphicTrace::kMaxSentPoints;
  // The sum of the segments' lengths, in page sides (normalised units).
  static constexpr double kMaxRemoteLength = FGraphicTrace::kMaxSentLength;
  // The length of the polyline through the samples, in normalised units.
  static double pathLength(const std::vector<PenPoint>& samples) {
    return FGraphicTrace::pathLength(samples);
  }

  // The samples of "points" (as clones) and their path length, read on a worker.
  struct Samples : FGraphicPrepared {
    size_t entries = 0;  // in the list, samples or not
    std::vector<PenPoint> list;
    double length = 0;
  };
  std::unique_ptr<FGraphicPrepared> prepare(const Json& map) const override;

 protected:
  void dropPrepared(Json& map) const override;
  FGraphicPtr loadChildToGraphic4Remote(const Json& map) override;
  FGraphicPtr loadPreparedChild4Remote(const Json& map,
                                       std::unique_ptr<FGraphicPrepared> prepared) override;

 private:
  // Strict: throws FormatError for an entry that is not a sample. Nothing is read past the bound.
  static Samples readSamples(const Json& points);
  // The stroke from the object, its samples read from "points" unless given.
  FGraphicPtr loadStroke(const Json& map, Samples* given);
};
