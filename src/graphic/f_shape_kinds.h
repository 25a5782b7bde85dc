#pragma once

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
//   Drawer       the drawer of its action;
//   category     segment or closed: a selection of one category takes one colour panel;
//   words...     the "shape" words of "tool_shape" that choose it, each with its LineType.
// The row only names classes; whoever expands it includes their headers.
#define WB_SHAPE_KINDS(X)                                                                         \
  X(Line, FGraphicLine, typeLine, action_drawline, kLineGestureIndex, FActionLineDrawer, segment, \
    {"line", LineType::LINE})                                                                     \
  X(ArrowLine, FGraphicArrowLine, typeArrowLine, action_drawarrowline, kArrowLineGestureIndex,    \
    FActionArrowLineDrawer, segment, {"solidArrow", LineType::SOLID_SINGLE},                      \
    {"solidDArrow", LineType::SOLID_DOUBLE}, {"hollowArrow", LineType::HOLLOW_SINGLE},            \
    {"hollowDArrow", LineType::HOLLOW_DOUBLE})                                                    \
  X(Parallelogram, FGraphicQuadrilateral, typeQuadrilateral, action_drawparallelogram,            \
    kParallelogramGestureIndex, FActionParallelogramDrawer, closed,                               \
    {"parallelogram", LineType::PARALLELOGRAM})                                                   \
  X(Capsule, FGraphicCapsule, typeCapsuleRect, action_drawcapsulerect, kCapsuleGestureIndex,      \
    FActionCapsuleDrawer, closed, {"capsule", LineType::CAPSULE})                                 \
  X(Rhombus, FGraphicQuadrilateral, typeQuadrilateral, action_drawrhombus, kRhombusGestureIndex,  \
    FActionRhombusDrawer, closed, {"rhombus", LineType::RHOMBUS})                                 \
  X(Hexagon, FGraphicHexagon, typeHexagon, action_drawequilateralhexagon, kHexagonGestureIndex,   \
    FActionHexagonDrawer, closed, {"hexagon", LineType::HEXAGON})                                 \
  X(Circle, FGraphicCircle, typeCircle, action_drawcircle, kCircleGestureIndex,                   \
    FActionDrawCircleDrawer, closed, {"circle", LineType::CIRCLE})                                \
  X(Triangle, FGraphicTriangle, typeTriangle, action_drawequilateraltriangle,                     \
    kTriangleGestureIndex, FActionDrawTriangleDrawer, closed, {"triangle", LineType::TRIANGLE})   \
  X(Rect, FGraphicQuadrilateral, typeQuadrilateral, action_drawrect, kRectGestureIndex,           \
    FActionDrawRectDrawer, closed, {"rect", LineType::RECT})                                      \
  X(Pentagon, FGraphicPentagon, typePentagon, action_drawpentagon, kPentagonGestureIndex,         \
    FActionDrawPentagonDrawer, closed, {"pentagon", LineType::PENTAGON})
