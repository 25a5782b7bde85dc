#include "graphic/f_graphic_app_generator.h"

#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_capsule.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_name_label.h"
#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_text.h"
#include "graphic/f_graphic_trace.h"
#include "graphic/f_graphic_triangle.h"
#include "graphic/f_graphic_type.h"

// Graphic classes register here, in this order:
// 42 name label, 1 trace, 9 line, 13 arrow line, 12 circle, 14 triangle, 16 quadrilateral,
// 43 pentagon, 45 capsule, 15 hexagon, 30 text, 7 selection frame.

FGraphicAppGenerator::FGraphicAppGenerator() {
  _graphicGenerator.addCreator(FGraphicType::typeNameLabel,
                               [] { return std::make_shared<FGraphicNameLabel>(); });
  _graphicGenerator.addCreator(FGraphicType::typeTrace,
                               [] { return std::make_shared<FGraphicTrace>(); });
  _graphicGenerator.addCreator(FGraphicType::typeLine,
                               [] { return std::make_shared<FGraphicLine>(); });
  _graphicGenerator.addCreator(FGraphicType::typeArrowLine,
                               [] { return std::make_shared<FGraphicArrowLine>(); });
  _graphicGenerator.addCreator(FGraphicType::typeCircle,
                               [] { return std::make_shared<FGraphicCircle>(); });
  _graphicGenerator.addCreator(FGraphicType::typeTriangle,
                               [] { return std::make_shared<FGraphicTriangle>(); });
  _graphicGenerator.addCreator(FGraphicType::typeQuadrilateral,
                               [] { return std::make_shared<FGraphicQuadrilateral>(); });
  _graphicGenerator.addCreator(FGraphicType::typePentagon,
                               [] { return std::make_shared<FGraphicPentagon>(); });
  _graphicGenerator.addCreator(FGraphicType::typeCapsuleRect,
                               [] { return std::make_shared<FGraphicCapsule>(); });
  _graphicGenerator.addCreator(FGraphicType::typeHexagon,
                               [] { return std::make_shared<FGraphicHexagon>(); });
  _graphicGenerator.addCreator(FGraphicType::typeSelected,
                               [] { return std::make_shared<FGraphicSelected>(); });
  _graphicGenerator.addCreator(FGraphicType::typeText,
                               [] { return std::make_shared<FGraphicText>(); });
}

FGraphicAppGenerator& FGraphicAppGenerator::instance() {
  static FGraphicAppGenerator inst;
  return inst;
}

FGraphicPtr FGraphicAppGenerator::generateGraphic(int type) { return instance().generate(type); }

FGraphicPtr FGraphicAppGenerator::generate(int type) {
  return _graphicGenerator.createGraphic(type);
}

void FGraphicAppGenerator::resetForTests() { instance()._graphicGenerator.resetCounter(); }
