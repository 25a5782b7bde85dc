#pragma once

#include "parser/graphic/f_graphic_loader.h"
#include "parser/graphic/f_graphic_saver.h"

// The shape tool's eight graphics. Each writes its stroke colour ("pc"), base stroke size ("ps"),
// "pt" and its geometry, in its own key order, and reads them back into a new shape.

#define WB_SHAPE_CODEC(Name)                                               \
  class Name##Saver : public FGraphicSaver {                               \
   protected:                                                              \
    std::optional<Json> saveChildToString(Json map, FGraphic& g) override; \
  };                                                                       \
  class Name##Loader : public FGraphicLoader {                             \
   protected:                                                              \
    FGraphicPtr loadChildToGraphic4Remote(const Json& map) override;       \
  };

WB_SHAPE_CODEC(FGraphicLine)
WB_SHAPE_CODEC(FGraphicArrowLine)
WB_SHAPE_CODEC(FGraphicCircle)
WB_SHAPE_CODEC(FGraphicCapsule)
WB_SHAPE_CODEC(FGraphicHexagon)
WB_SHAPE_CODEC(FGraphicTriangle)
WB_SHAPE_CODEC(FGraphicQuadrilateral)
WB_SHAPE_CODEC(FGraphicPentagon)

#undef WB_SHAPE_CODEC
