#pragma once

#include "parser/graphic/f_graphic_loader.h"
#include "parser/graphic/f_graphic_saver.h"

// Free-hand strokes: pen colour, size and kind, and the samples.
class FGraphicTraceSaver : public FGraphicSaver {
 protected:
  std::optional<Json> saveChildToString(Json map, FGraphic& graphic) override;
};

class FGraphicTraceLoader : public FGraphicLoader {
 protected:
  FGraphicPtr loadChildToGraphic4Remote(const Json& map) override;
};
