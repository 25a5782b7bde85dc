#include "graphic/f_graphic_app_generator.h"

#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_type.h"

// Graphic classes register here, in this order:
// 42 name label, 1 trace, 9 line, 13 arrow line, 12 circle, 14 triangle, 16 quadrilateral,
// 43 pentagon, 45 capsule, 15 hexagon, 30 text, 7 selection frame.

FGraphicAppGenerator::FGraphicAppGenerator() {
  _graphicGenerator.addCreator(FGraphicType::typeTrace,
                               [] { return std::make_shared<FGraphicTrace>(); });
}

FGraphicAppGenerator& FGraphicAppGenerator::instance() {
  static FGraphicAppGenerator inst;
  return inst;
}

FGraphicPtr FGraphicAppGenerator::generateGraphic(int type) { return instance().generate(type); }

FGraphicPtr FGraphicAppGenerator::generate(int type) { return _graphicGenerator.createGraphic(type); }

void FGraphicAppGenerator::resetForTests() { instance()._graphicGenerator.resetCounter(); }
