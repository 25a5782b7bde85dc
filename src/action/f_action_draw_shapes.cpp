/*
 * Binds each shape action to its message codes and to the rule that turns a drag into geometry. A
 * drag reaches a calculate method through applyDrag or applyStoredPoints; the method asks
 * ShapeDragRules for corners, a rectangle or a circle and hands them to the graphic's setter, or
 * does nothing while no graphic has been set. The segment actions skip the rules and write their
 * end points directly. At the end, registerShapeActions lets the generator create these actions by
 * type code.
 */
#include "action/f_action_draw_shapes.h"

#include <QDebug>

#include "action/f_action_generator.h"
#include "action/f_action_type.h"
#include "action/shape_drag_rules.h"
#include "graphic/f_shape_kinds.h"
#include "model/log.h"

namespace {

using T = TRNDrawerMessageType;
using A = FActionType;

// Applies a rule's corners to a graphic whose setter takes them one by one.
template <typename G, typename Setter, size_t... I>
void setCorners(G& g, Setter set, const std::vector<QPointF>& p, std::index_sequence<I...>) {
  (g.*set)(p[I]...);
}

}  // namespace

// Codes: action type; start, doing, end, undo, redo, invalidate, name label add.
const FShapeActionCodes FActionDrawLine::kCodes{A::action_drawline,
                                                T::drawline_start,
                                                T::drawline_doing,
                                                T::drawline_end,
                                                T::drawline_undo,
                                                T::drawline_redo,
                                                T::drawline_invalidate,
                                                T::drawline_namelabel_add,
                                                "send drawer line message : type ",
                                                false};
// The initialiser is positional and its first eight values are plain ints, so two swapped codes
// would still compile and make the action post the wrong message. The closing false posts the
// doing message after the locked step has been asked for, not inside it.
const FShapeActionCodes FActionDrawArrowLine::kCodes{A::action_drawarrowline,
                                                     T::drawarrowline_start,
                                                     T::drawarrowline_doing,
                                                     T::drawarrowline_end,
                                                     T::drawarrowline_undo,
                                                     T::drawarrowline_redo,
                                                     T::drawarrowline_invalidate,
                                                     T::drawarrowline_namelabel_add,
                                                     "send drawer arrow line message : type ",
                                                     false};
// The closing true makes onDoing post from inside the locked step, so the circle's new points are
// stored before its message goes out.
const FShapeActionCodes FActionDrawCircle::kCodes{A::action_drawcircle,
                                                  T::drawcircle_start,
                                                  T::drawcircle_doing,
                                                  T::drawcircle_end,
                                                  T::drawcircle_undo,
                                                  T::drawcircle_redo,
                                                  T::drawcircle_invalidate,
                                                  T::drawcircle_namelabel_add,
                                                  "send drawer circle message : type ",
                                                  true};
const FShapeActionCodes FActionDrawRect::kCodes{A::action_drawrect,
                                                T::drawrect_start,
                                                T::drawrect_doing,
                                                T::drawrect_end,
                                                T::drawrect_undo,
                                                T::drawrect_redo,
                                                T::drawrect_invalidate,
                                                T::drawrect_namelabel_add,
                                                "send drawer rect message : type ",
                                                true};
// The action type says equilateral triangle while the message codes say triangle; both belong to
// this one action.
const FShapeActionCodes FActionDrawTriangle::kCodes{A::action_drawequilateraltriangle,
                                                    T::drawtriangle_start,
                                                    T::drawtriangle_doing,
                                                    T::drawtriangle_end,
                                                    T::drawtriangle_undo,
                                                    T::drawtriangle_redo,
                                                    T::drawtriangle_invalidate,
                                                    T::drawtriangle_namelabel_add,
                                                    "send drawer triangle message : type ",
                                                    true};
// The label code has the prefix drawhexagon, unlike the other message codes here, so a search for
// drawequilateralhexagon misses it.
const FShapeActionCodes FActionDrawHexagon::kCodes{
    A::action_drawequilateralhexagon,      T::drawequilateralhexagon_start,
    T::drawequilateralhexagon_doing,       T::drawequilateralhexagon_end,
    T::drawequilateralhexagon_undo,        T::drawequilateralhexagon_redo,
    T::drawequilateralhexagon_invalidate,  T::drawhexagon_namelabel_add,
    "send drawer hexagon message : type ", false};
// With nullptr as the log text, logSend returns at once and this action posts without a debug
// line.
const FShapeActionCodes FActionDrawParallelogram::kCodes{A::action_drawparallelogram,
                                                         T::drawparallelogram_start,
                                                         T::drawparallelogram_doing,
                                                         T::drawparallelogram_end,
                                                         T::drawparallelogram_undo,
                                                         T::drawparallelogram_redo,
                                                         T::drawparallelogram_invalidate,
                                                         T::drawparallelogram_namelabel_add,
                                                         nullptr,
                                                         false};
// Silent in the log like the parallelogram, but its doing message is posted inside the locked
// step.
const FShapeActionCodes FActionDrawPentagon::kCodes{A::action_drawpentagon,
                                                    T::drawpentagon_start,
                                                    T::drawpentagon_doing,
                                                    T::drawpentagon_end,
                                                    T::drawpentagon_undo,
                                                    T::drawpentagon_redo,
                                                    T::drawpentagon_invalidate,
                                                    T::drawpentagon_namelabel_add,
                                                    nullptr,
                                                    true};
const FShapeActionCodes FActionDrawRhombus::kCodes{A::action_drawrhombus,
                                                   T::drawrhombus_start,
                                                   T::drawrhombus_doing,
                                                   T::drawrhombus_end,
                                                   T::drawrhombus_undo,
                                                   T::drawrhombus_redo,
                                                   T::drawrhombus_invalidate,
                                                   T::drawrhombus_namelabel_add,
                                                   "send drawer rhombus message : type ",
                                                   false};
// Silent in the log, with the doing message posted after the step; the action type says
// capsulerect where the messages say capsule.
const FShapeActionCodes FActionDrawCapsule::kCodes{A::action_drawcapsulerect,
                                                   T::drawcapsule_start,
                                                   T::drawcapsule_doing,
                                                   T::drawcapsule_end,
                                                   T::drawcapsule_undo,
                                                   T::drawcapsule_redo,
                                                   T::drawcapsule_invalidate,
                                                   T::drawcapsule_namelabel_add,
                                                   nullptr,
                                                   false};

// Index 0 is the drag's start and 1 its end, the two values the segment base passes.
void FActionDrawLine::setEnd(int index, QPointF p) {
  if (!shapeGraphic) return;
  // Both lists get the same point, so the transformed copy does not lag behind the raw one while
  // the line is dragged.
  shapeGraphic->points[index] = p;
  shapeGraphic->transformedPoints[index] = p;
}

// Here the graphic's own setter takes the point, where the plain line writes its lists directly.
// The outline is rebuilt afterwards by refreshOutline.
void FActionDrawArrowLine::setEnd(int index, QPointF p) {
  if (shapeGraphic) shapeGraphic->setPathPoint(index, p);
}

// The rule yields one rectangle instead of a list of corners, so setCorners is not needed.
void FActionDrawCapsule::calculateCapsuleWithPoint(QPointF s, QPointF e) {
  if (shapeGraphic) shapeGraphic->setCapsuleRect(ShapeDragRules::capsuleRect(s, e));
}

// Takes the end point first, while the rule wants the start first; applyDrag swaps the arguments
// to match. Exchanging them in one place alone would hand the rule a reversed drag.
void FActionDrawCircle::_calcualteCircleWithPoint(QPointF e, QPointF s) {
  // The drawer's size goes into the rule along with the points, so the same drag may give another
  // circle once that size has changed.
  const ShapeCircle c = ShapeDragRules::circle(s, e, ShapeDragRules::drawerSize());
  qCDebug(wbVerbose).noquote() << "radius:" << c.radius << "  centerX:" << c.center.x()
                               << "   centerY:" << c.center.y();
  if (shapeGraphic) shapeGraphic->setCircle(c.radius, c.center.x(), c.center.y());
}

// Runs after applyDrag in both onStart and updateDoing, so the bound read next belongs to the new
// circle.
void FActionDrawCircle::refreshOutline() {
  if (shapeGraphic) shapeGraphic->updateDrawingCoordinates();
}

void FActionDrawHexagon::calculateRectWithPoint(QPointF s, QPointF e) {
  if (!shapeGraphic) return;
  // The sequence's length must match both the setter's parameters and the corners the rule
  // returns, because the corners are read by plain index without a range check. Here p[0] to p[5]
  // become six arguments.
  setCorners(*shapeGraphic, &FGraphicHexagon::setPathPoint, ShapeDragRules::hexagon(s, e),
             std::make_index_sequence<6>{});
}

// Has to follow the new corners: updateDoing reads the bound straight after this, and an outline
// not yet rebuilt would give the old area.
void FActionDrawHexagon::refreshOutline() {
  if (shapeGraphic) shapeGraphic->lineTo();
}

// End point first, as with the circle, and turned round again for the rule. The three corners go
// to the setter as p[0], p[1] and p[2].
void FActionDrawTriangle::calculateTriangleWithPoint(QPointF e, QPointF s) {
  if (!shapeGraphic) return;
  setCorners(*shapeGraphic, &FGraphicTriangle::setTrianglePoint, ShapeDragRules::triangle(s, e),
             std::make_index_sequence<3>{});
}

// Uses the three points as they are, with no drag rule in between. It serves both the press and
// the later doing points when a middle point was given.
void FActionDrawTriangle::calculateTriangleWith3Point(QPointF a, QPointF b, QPointF c) {
  if (shapeGraphic) shapeGraphic->setTrianglePoint(a, b, c);
}

// Chooses by the payload itself, not by middlePoint, which storeDoingPoints fills later.
void FActionDrawTriangle::applyStart(const FShapePointMap& payload) {
  const auto middle = payload.find("middle");
  if (middle == payload.end()) {
    // The qualified call runs the base version, which comes back through the virtual applyDrag to
    // the isosceles rule. For example, start (0.2, 0.2) and end (0.6, 0.8) without a middle go to
    // calculateTriangleWithPoint with the end first.
    FActionDrawShape::applyStart(payload);
  } else {
    calculateTriangleWith3Point(payload.at("start"), payload.at("end"), middle->second);
  }
}

void FActionDrawTriangle::storeDoingPoints(const FShapePointMap& payload) {
  // The base takes start and end, keeping an older value when one is absent; the middle point
  // below follows a different rule.
  FActionDrawShape::storeDoingPoints(payload);
  // Always replaced: a payload without a middle point turns the triangle back to the
  // isosceles rule.
  const auto middle = payload.find("middle");
  middlePoint = middle == payload.end() ? std::nullopt : std::optional<QPointF>(middle->second);
}

// Runs inside the lock, as storeDoingPoints does, so the three points it reads come from completed
// store steps and not from one half done.
void FActionDrawTriangle::applyStoredPoints() {
  // The middle point alone is not enough: without both ends the triangle keeps the geometry it
  // has.
  if (!startPoint || !endPoint) return;
  if (middlePoint) {
    calculateTriangleWith3Point(*startPoint, *endPoint, *middlePoint);
  } else {
    calculateTriangleWithPoint(*endPoint, *startPoint);
  }
}

// The corners come from the square rule, which also takes the drawer's size, although the action
// is named for a rectangle.
void FActionDrawRect::calculateRectWithPoint(QPointF s, QPointF e) {
  if (!shapeGraphic) return;
  setCorners(*shapeGraphic, &FGraphicQuadrilateral::setQuadrilateralPoint,
             ShapeDragRules::square(s, e, ShapeDragRules::drawerSize()),
             std::make_index_sequence<4>{});
}

// Same graphic class and setter as the rect action; the rule alone makes the four corners a
// rhombus, and it works without the drawer's size.
void FActionDrawRhombus::calculateRectWithPoint(QPointF s, QPointF e) {
  if (!shapeGraphic) return;
  setCorners(*shapeGraphic, &FGraphicQuadrilateral::setQuadrilateralPoint,
             ShapeDragRules::rhombus(s, e), std::make_index_sequence<4>{});
}

// The third user of the quadrilateral graphic. A change to setQuadrilateralPoint or its corner
// order therefore touches the rect, rhombus and parallelogram actions together.
void FActionDrawParallelogram::calculateRectWithPoint(QPointF s, QPointF e) {
  if (!shapeGraphic) return;
  setCorners(*shapeGraphic, &FGraphicQuadrilateral::setQuadrilateralPoint,
             ShapeDragRules::parallelogram(s, e), std::make_index_sequence<4>{});
}

// Five corners in the order the rule returns them; like the square, the rule depends on the
// drawer's size as well as on the drag.
void FActionDrawPentagon::calculatePentagonWithPoint(QPointF s, QPointF e) {
  if (!shapeGraphic) return;
  setCorners(*shapeGraphic, &FGraphicPentagon::setPentagonPoints,
             ShapeDragRules::pentagon(s, e, ShapeDragRules::drawerSize()),
             std::make_index_sequence<5>{});
}

// Passes straight on to the shared rule and needs no action object.
double FActionDrawPentagon::distance(QPointF a, QPointF b) {
  return ShapeDragRules::distance(a, b);
}

namespace {
// The type code and the class are tied together here. The lambda captures nothing, so the
// generator may keep it and call it for any page.
template <typename Action>
void add(FActionGenerator& generator, int actionType) {
  generator.addCreator(actionType, [](const std::shared_ptr<FPage>& page) {
    // Shared ownership is required: posting and the locked steps go through weak_from_this, which
    // would be empty for an action not held by a shared_ptr, and nothing would be sent or stored.
    return std::make_shared<Action>(page);
  });
}
}  // namespace

// The table in graphic/f_shape_kinds.h drives the registration, so a new row needs a class whose
// name is FActionDraw plus the row's Name and a matching constant in FActionType.
void registerShapeActions(FActionGenerator& generator) {
// Picks the name and the action type out of a row and ignores the rest. A Name of Line, for
// instance, is pasted into add<FActionDrawLine>.
#define WB_ADD_SHAPE_ACTION(Name, Graphic, graphicType, actionType, ...) \
  add<FActionDraw##Name>(generator, FActionType::actionType);
  WB_SHAPE_KINDS(WB_ADD_SHAPE_ACTION)
#undef WB_ADD_SHAPE_ACTION
}
