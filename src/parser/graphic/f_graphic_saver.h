#pragma once

#include <optional>

#include "graphic/f_graphic.h"
#include "model/json_types.h"

// Writes a graphic as the graphic object peers read: the common keys, then the typed keys of
// the graphic's own codec.
class FGraphicSaver {
 public:
  virtual ~FGraphicSaver() = default;

  // Empty when the graphic is not of the codec's class.
  std::optional<Json> save4Remote(FGraphic& graphic);

 protected:
  // Adds the typed keys; empty for a graphic of another class.
  virtual std::optional<Json> saveChildToString(Json map, FGraphic& graphic) = 0;
};
