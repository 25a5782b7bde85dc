#pragma once

#include <memory>

#include "graphic/f_graphic.h"
#include "model/json_types.h"

// What a worker read out of a graphic object ahead of its load (a stroke's samples), so that the
// UI thread does not read it again.
struct FGraphicPrepared {
  virtual ~FGraphicPrepared() = default;
};

// Builds a new graphic from a peer's graphic object: the typed keys through the graphic's own
// codec, then the common keys.
class FGraphicLoader {
 public:
  virtual ~FGraphicLoader() = default;

  // Empty when the object cannot make a graphic; a value of the wrong kind under a strict key is
  // logged with its key and gives nothing as well. Never throws.
  FGraphicPtr load4Remote(const Json& map) { return load4Remote(map, nullptr); }
  // The same, taking what prepare read from this very object.
  FGraphicPtr load4Remote(const Json& map, std::unique_ptr<FGraphicPrepared> prepared);
  // Reads, on any thread, the part of the object that needs no board; nothing where that is not
  // worth it or the object is faulty (the load then reads it again and logs the fault).
  virtual std::unique_ptr<FGraphicPrepared> prepare(const Json& map) const {
    (void)map;
    return nullptr;
  }
  // prepare, then drops from the object what the result holds: a load given that result reads
  // it from there, and a long history's samples would otherwise stay parsed twice.
  std::unique_ptr<FGraphicPrepared> prepareTaking(Json& map) const {
    auto prepared = prepare(map);
    if (prepared) dropPrepared(map);
    return prepared;
  }

 protected:
  // Drops from the object what prepare read of it.
  virtual void dropPrepared(Json& map) const { (void)map; }
  // A new graphic of the codec's class with the canvas size and typed keys applied, or empty.
  // Strict reads throw FormatError.
  virtual FGraphicPtr loadChildToGraphic4Remote(const Json& map) = 0;
  // The same with what prepare gave; codecs that prepare nothing never get one.
  virtual FGraphicPtr loadPreparedChild4Remote(const Json& map,
                                               std::unique_ptr<FGraphicPrepared> prepared) {
    (void)prepared;
    return loadChildToGraphic4Remote(map);
  }

  // Applies "curWidth" and "curHeight" when present.
  static void applyCanvasSize(const Json& map, FGraphic& graphic);

 private:
  static void applyCommonKeys(const Json& map, FGraphic& graphic);
};
