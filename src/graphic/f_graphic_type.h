#pragma once

#include <map>
#include <string>

// Graphic type codes, as they travel in messages; names serve log lines only.
class FGraphicType {
 public:
  static inline int typeTrace = 1;
  static inline int typeDashLine = 2;
  static inline int typeNote = 3;
  static inline int typePic = 4;
  static inline int typePathRect = 5;
  static inline int typeRoundRect = 6;
  static inline int typeSelected = 7;
  static inline int typeFQSelect = 8;
  static inline int typeLine = 9;
  static inline int typeOval = 10;
  static inline int typeSimpleDashLine = 11;
  static inline int typeCircle = 12;
  static inline int typeArrowLine = 13;
  static inline int typeTriangle = 14;
  static inline int typeHexagon = 15;
  static inline int typeQuadrilateral = 16;
  static inline int typeGrid = 17;
  static inline int typeArc = 18;
  static inline int typeProtractor = 19;
  static inline int typeRuler = 20;
  static inline int typeStraightRulerTag = 21;
  static inline int typeTriangleRulerTag = 22;
  static inline int typeCube = 23;
  static inline int typeCylinder = 24;
  static inline int typeCone = 25;
  static inline int typeRulerStraight = 26;
  static inline int typeRulerTriangle = 27;
  static inline int typeRulerEquilateralTriangle = 28;
  static inline int typeRulerProtractor = 29;
  static inline int typeText = 30;
  static inline int type3DCircle = 31;
  static inline int typeHalf3DCircle = 32;
  static inline int typeEqual3DTriangle = 33;
  static inline int typePyramid = 34;
  static inline int typePleat = 35;
  static inline int typeErasureRoate = 36;
  static inline int typeErasureRoundRect = 37;
  static inline int typeMindMapNode = 38;
  static inline int typeRulerCompass = 40;
  static inline int typeNewNote = 42;
  static inline int typeNameLabel = 42;
  static inline int typePentagon = 43;
  static inline int typeCapsuleRect = 45;
  static inline int typeCapsule = 45;

  static void initialize();
  static const std::map<int, std::string>& names();
  // The table's name, or "UNKNOWN-" and the number.
  static std::string nameOf(int type);
};
