#pragma once

// The geometry classes that the rows name, and the words' LineType.
#include "graphic/f_graphic_arrow_line.h"
#include "graphic/f_graphic_capsule.h"
#include "graphic/f_graphic_circle.h"
#include "graphic/f_graphic_hexagon.h"
#include "graphic/f_graphic_line.h"
#include "graphic/f_graphic_pentagon.h"
#include "graphic/f_graphic_quadrilateral.h"
#include "graphic/f_graphic_triangle.h"
#include "graphic/pen/line_type.h"

// The shape kinds, one row each. Every registry of a shape is filled from these rows: the graphic
// and action factories, the graphic and action codecs, the drawers, the gesture set, the shape
// words of "tool_shape", the selection's categories and the eraser's test. A row names, in order:
//   Name         FActionDraw<Name> draws the kind, FGestureDraw<Name> is its tool,
//                FActionDraw<Name>Saver and FActionDraw<Name>Loader its action codecs and
//                TRNDrawerDraw<Name>Msg its draw message;
//   Graphic      the geometry class; <Graphic>Saver and <Graphic>Loader are its codecs;
//   graphicType  its FGraphicType name;
//   actionType   its FActionType name;
//   gesture      its tool index in the gesture set (gesture/f_gesture_set.h);
//   Drawer       the drawer of its action: FActionShapeDrawerOf<FActionDraw<Name>>, or a class
//                of its own where the kind draws unlike the others;
//   category     segment or closed: a selection of one category takes one colour panel;
//   words...     the "shape" words of "tool_shape" that choose it, each with its LineType.
// The geometry headers are included above; whoever expands the rows into actions, gestures,
// drawers or codecs includes those headers.
#define WB_SHAPE_KINDS(X)                                                                        \
  X(Line, FGraphicLine, typeLine, action_drawline, kLineGestureIndex,                            \
    FActionShapeDrawerOf<FActionDrawLine>, segment, {"line", LineType::LINE})                    \
  X(ArrowLine, FGraphicArrowLine, typeArrowLine, action_drawarrowline, kArrowLineGestureIndex,   \
    FActionArrowLineDrawer, segment, {"solidArrow", LineType::SOLID_SINGLE},                     \
    {"solidDArrow", LineType::SOLID_DOUBLE}, {"hollowArrow", LineType::HOLLOW_SINGLE},           \
    {"hollowDArrow", LineType::HOLLOW_DOUBLE})                                                   \
  X(Parallelogram, FGraphicQuadrilateral, typeQuadrilateral, action_drawparallelogram,           \
    kParallelogramGestureIndex, FActionShapeDrawerOf<FActionDrawParallelogram>, closed,          \
    {"parallelogram", LineType::PARALLELOGRAM})                                                  \
  X(Capsule, FGraphicCapsule, typeCapsuleRect, action_drawcapsulerect, kCapsuleGestureIndex,     \
    FActionShapeDrawerOf<FActionDrawCapsule>, closed, {"capsule", LineType::CAPSULE})            \
  X(Rhombus, FGraphicQuadrilateral, typeQuadrilateral, action_drawrhombus, kRhombusGestureIndex, \
    FActionShapeDrawerOf<FActionDrawRhombus>, closed, {"rhombus", LineType::RHOMBUS})            \
  X(Hexagon, FGraphicHexagon, typeHexagon, action_drawequilateralhexagon, kHexagonGestureIndex,  \
    FActionShapeDrawerOf<FActionDrawHexagon>, closed, {"hexagon", LineType::HEXAGON})            \
  X(Circle, FGraphicCircle, typeCircle, action_drawcircle, kCircleGestureIndex,                  \
    FActionShapeDrawerOf<FActionDrawCircle>, closed, {"circle", LineType::CIRCLE})               \
  X(Triangle, FGraphicTriangle, typeTriangle, action_drawequilateraltriangle,                    \
    kTriangleGestureIndex, FActionShapeDrawerOf<FActionDrawTriangle>, closed,                    \
    {"triangle", LineType::TRIANGLE})                                                            \
  X(Rect, FGraphicQuadrilateral, typeQuadrilateral, action_drawrect, kRectGestureIndex,          \
    FActionShapeDrawerOf<FActionDrawRect>, closed, {"rect", LineType::RECT})                     \
  X(Pentagon, FGraphicPentagon, typePentagon, action_drawpentagon, kPentagonGestureIndex,        \
    FActionDrawPentagonDrawer, closed, {"pentagon", LineType::PENTAGON})
