#pragma once

#include <map>
#include <string>

// Every graphic type code, as it travels in messages, with its name, which serves log lines
// only. X(name, code); where two names share a code the table answers the later one.
#define WB_F_GRAPHIC_TYPES(X)         \
  X(typeTrace, 1)                     \
  X(typeDashLine, 2)                  \
  X(typeNote, 3)                      \
  X(typePic, 4)                       \
  X(typePathRect, 5)                  \
  X(typeRoundRect, 6)                 \
  X(typeSelected, 7)                  \
  X(typeFQSelect, 8)                  \
  X(typeLine, 9)                      \
  X(typeOval, 10)                     \
  X(typeSimpleDashLine, 11)           \
  X(typeCircle, 12)                   \
  X(typeArrowLine, 13)                \
  X(typeTriangle, 14)                 \
  X(typeHexagon, 15)                  \
  X(typeQuadrilateral, 16)            \
  X(typeGrid, 17)                     \
  X(typeArc, 18)                      \
  X(typeProtractor, 19)               \
  X(typeRuler, 20)                    \
  X(typeStraightRulerTag, 21)         \
  X(typeTriangleRulerTag, 22)         \
  X(typeCube, 23)                     \
  X(typeCylinder, 24)                 \
  X(typeCone, 25)                     \
  X(typeRulerStraight, 26)            \
  X(typeRulerTriangle, 27)            \
  X(typeRulerEquilateralTriangle, 28) \
  X(typeRulerProtractor, 29)          \
  X(typeText, 30)                     \
  X(type3DCircle, 31)                 \
  X(typeHalf3DCircle, 32)             \
  X(typeEqual3DTriangle, 33)          \
  X(typePyramid, 34)                  \
  X(typePleat, 35)                    \
  X(typeErasureRoate, 36)             \
  X(typeErasureRoundRect, 37)         \
  X(typeMindMapNode, 38)              \
  X(typeRulerCompass, 40)             \
  X(typeNewNote, 42)                  \
  X(typeNameLabel, 42)                \
  X(typePentagon, 43)                 \
  X(typeCapsuleRect, 45)

class FGraphicType {
 public:
#define WB_GRAPHIC_CONST(name, code) static inline int name = code;
  WB_F_GRAPHIC_TYPES(WB_GRAPHIC_CONST)
#undef WB_GRAPHIC_CONST
  // The capsule's second name, which the table leaves out.
  static inline int typeCapsule = typeCapsuleRect;

  static void initialize();
  static const std::map<int, std::string>& names();
  // The table's name, or "UNKNOWN-" and the number.
  static std::string nameOf(int type);
};
