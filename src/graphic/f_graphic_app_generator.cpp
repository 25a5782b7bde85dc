/*
 * Maps graphic type codes to the classes built for them. The constructor registers one creator per
 * type, and the static functions go through a single shared instance, so registration is complete
 * before the first graphic is requested.
 */
#include "graphic/f_graphic_app_generator.h"

#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"
#include "graphic/f_shape_kinds.h"

// Graphic classes register here: the name label, the trace, the shapes of f_shape_kinds.h, the
// selection frame and the text.

FGraphicAppGenerator::FGraphicAppGenerator() {
  _graphicGenerator.addCreator(FGraphicType::typeNameLabel,
                               [] { return std::make_shared<FGraphicNameLabel>(); });
  _graphicGenerator.addCreator(FGraphicType::typeTrace,
                               [] { return std::make_shared<FGraphicTrace>(); });
#define WB_ADD_SHAPE_GRAPHIC(Name, Graphic, graphicType, ...) \
  _graphicGenerator.addCreator(FGraphicType::graphicType,     \
                               [] { return std::make_shared<Graphic>(); });
  // Expands to one addCreator call per row of the shape table, so a shape added there needs no
  // further line here.
  WB_SHAPE_KINDS(WB_ADD_SHAPE_GRAPHIC)
#undef WB_ADD_SHAPE_GRAPHIC
  _graphicGenerator.addCreator(FGraphicType::typeSelected,
                               [] { return std::make_shared<FGraphicSelected>(); });
  _graphicGenerator.addCreator(FGraphicType::typeText,
                               [] { return std::make_shared<FGraphicText>(); });
}

FGraphicAppGenerator& FGraphicAppGenerator::instance() {
  // Built on first use; the language guarantees that this happens once, even with several threads.
  static FGraphicAppGenerator inst;
  return inst;
}

FGraphicPtr FGraphicAppGenerator::generateGraphic(int type) { return instance().generate(type); }

FGraphicPtr FGraphicAppGenerator::generate(int type) {
  return _graphicGenerator.createGraphic(type);
}

void FGraphicAppGenerator::resetForTests() { instance()._graphicGenerator.resetCounter(); }
