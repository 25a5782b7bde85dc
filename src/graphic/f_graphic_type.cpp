#include "graphic/f_graphic_type.h"

namespace {
std::map<int, std::string>& table() {
  static std::map<int, std::string> t;
  return t;
}
}  // namespace

void FGraphicType::initialize() {
  struct Code {
    int* field;
    int value;
    const char* name;
  };
  // 42 is shared by typeNewNote and typeNameLabel (the table answers the latter); 45 by the
  // capsule's two constants, of which the table lists one.
  const Code codes[] = {
      {&typeTrace, 1, "typeTrace"},
      {&typeDashLine, 2, "typeDashLine"},
      {&typeNote, 3, "typeNote"},
      {&typePic, 4, "typePic"},
      {&typePathRect, 5, "typePathRect"},
      {&typeRoundRect, 6, "typeRoundRect"},
      {&typeSelected, 7, "typeSelected"},
      {&typeFQSelect, 8, "typeFQSelect"},
      {&typeLine, 9, "typeLine"},
      {&typeOval, 10, "typeOval"},
      {&typeSimpleDashLine, 11, "typeSimpleDashLine"},
      {&typeCircle, 12, "typeCircle"},
      {&typeArrowLine, 13, "typeArrowLine"},
      {&typeTriangle, 14, "typeTriangle"},
      {&typeHexagon, 15, "typeHexagon"},
      {&typeQuadrilateral, 16, "typeQuadrilateral"},
      {&typeGrid, 17, "typeGrid"},
      {&typeArc, 18, "typeArc"},
      {&typeProtractor, 19, "typeProtractor"},
      {&typeRuler, 20, "typeRuler"},
      {&typeStraightRulerTag, 21, "typeStraightRulerTag"},
      {&typeTriangleRulerTag, 22, "typeTriangleRulerTag"},
      {&typeCube, 23, "typeCube"},
      {&typeCylinder, 24, "typeCylinder"},
      {&typeCone, 25, "typeCone"},
      {&typeRulerStraight, 26, "typeRulerStraight"},
      {&typeRulerTriangle, 27, "typeRulerTriangle"},
      {&typeRulerEquilateralTriangle, 28, "typeRulerEquilateralTriangle"},
      {&typeRulerProtractor, 29, "typeRulerProtractor"},
      {&typeText, 30, "typeText"},
      {&type3DCircle, 31, "type3DCircle"},
      {&typeHalf3DCircle, 32, "typeHalf3DCircle"},
      {&typeEqual3DTriangle, 33, "typeEqual3DTriangle"},
      {&typePyramid, 34, "typePyramid"},
      {&typePleat, 35, "typePleat"},
      {&typeErasureRoate, 36, "typeErasureRoate"},
      {&typeErasureRoundRect, 37, "typeErasureRoundRect"},
      {&typeMindMapNode, 38, "typeMindMapNode"},
      {&typeRulerCompass, 40, "typeRulerCompass"},
      {&typeNewNote, 42, "typeNewNote"},
      {&typeNameLabel, 42, "typeNameLabel"},
      {&typePentagon, 43, "typePentagon"},
      {&typeCapsuleRect, 45, "typeCapsuleRect"},
  };
  auto& t = table();
  t.clear();
  for (const auto& c : codes) {
    *c.field = c.value;
    t[c.value] = c.name;
  }
  typeCapsule = typeCapsuleRect;
}

const std::map<int, std::string>& FGraphicType::names() { return table(); }

std::string FGraphicType::nameOf(int type) {
  const auto it = table().find(type);
  return it != table().end() ? it->second : "UNKNOWN-" + std::to_string(type);
}
