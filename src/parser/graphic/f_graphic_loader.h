#pragma once

#include <memory>

#include "graphic/f_graphic.h"
#include "model/json_types.h"

// Builds a new graphic from a peer's graphic object: the typed keys through the graphic's own
// codec, then the common keys.
class FGraphicLoader {
 public:
  virtual ~FGraphicLoader() = default;

  // Empty when the object cannot make a graphic; a value of the wrong kind under a strict key is
  // logged with its key and gives nothing as well. Never throws.
  FGraphicPtr load4Remote(const Json& map);

 protected:
  // A new graphic of the codec's class with the canvas size and typed keys applied, or empty.
  // Strict reads throw FormatError.
  virtual FGraphicPtr loadChildToGraphic4Remote(const Json& map) = 0;

  // Applies "curWidth" and "curHeight" when present.
  static void applyCanvasSize(const Json& map, FGraphic& graphic);

 private:
  static void applyCommonKeys(const Json& map, FGraphic& graphic);
};
