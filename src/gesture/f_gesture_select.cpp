/*
 * Selects graphics with a lasso, then moves, scales or rotates them by dragging their frame.
 * FGestureSelect converts events to board coordinates, tracks the pointers and offers a press to
 * the transform half first if there is a selection; when that declines, the lasso half starts a
 * new lasso. Moves and ups go to the transform half for as long as it holds a transformAction. The
 * end of a lasso builds the frame, and each drag step is handed to the transform action as a
 * matrix. Listeners hear of selections, steps and finished drags.
 */
#include "gesture/f_gesture_select.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "action/f_action_app_generator.h"
#include "action/f_action_type.h"
#include "graphic/f_graphic_app_generator.h"
#include "graphic/f_graphic_manager.h"
#include "graphic/f_graphic_selected.h"
#include "graphic/f_graphic_type.h"
#include "model/global_data_manager.h"
#include "model/log.h"
#include "model/math_utils.h"
#include "page/f_page.h"

namespace {

// With an offsetX of 100, a view x of 250 becomes board x 150.
QPointF boardPoint(QPointF viewPosition) {
  const auto& g = GlobalDataManager::instance();
  return QPointF(viewPosition.x() - g.offsetX, viewPosition.y() - g.offsetY);
}

FPointerEvent movedTo(const FPointerEvent& event, QPointF p) {
  FPointerEvent moved = event;
  moved.position = p;
  return moved;
}

// An empty list, or one of null entries only, gives no value, so callers can tell "nothing there"
// from an area of zero size.
std::optional<QRectF> unionOfBounds(const FGraphicList& graphics) {
  std::optional<QRectF> area;
  for (const auto& g : graphics) {
    if (!g) continue;
    const QRectF b = g->getBound();
    area = area ? MathUtils::rectExpandToInclude(*area, b) : b;
  }
  return area;
}

QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

// The smallest factor below 1 that keeps a side of `length` at least `minimum` long; 1 when the
// side is already shorter.
double shrinkFloor(double length, double minimum) {
  // The negated test also gives 1 for a length that is not a number. With a minimum of 10, a side
  // of 40 gives 0.25, and a side of 10 gives 1 and cannot shrink.
  if (!(length > minimum)) return 1;
  return minimum / length;
}

// Read from right to left: a is moved to the origin, m is applied, and a is moved back, so a stays
// fixed. Doubling about x = 10 takes x = 15 to 5, then 10, then 20.
Matrix4 aboutPoint(QPointF a, const Matrix4& m) {
  return Matrix4::translationValues(a.x(), a.y()) * m * Matrix4::translationValues(-a.x(), -a.y());
}

}  // namespace

FGestureSelect::FGestureSelect(QObject*) {}

void FGestureSelect::addListener(FGestureSelectListener* listener) {
  // A listener added twice is kept once, so it hears each event a single time.
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void FGestureSelect::removeListener(FGestureSelectListener* listener) {
  std::erase(listeners, listener);
}

bool FGestureSelect::onTouchEvent(const FPointerEvent& event, QObject*) {
  const QPointF p = boardPoint(event.position);
  switch (event.kind) {
    case FPointerEvent::Kind::down:
      pointerPositions[event.pointer] = p;
      activePointers.insert(event.pointer);
      qDebug().noquote() << "Pointer " + QString::number(event.pointer) +
                                " added to active pointers";
      return onTouchDown(movedTo(event, p));
    case FPointerEvent::Kind::move:
      // Stored before the dispatch, while previousPositions still holds the last step's place. The
      // difference between the two is the step, and initPoints then copies this map.
      pointerPositions[event.pointer] = p;
      return onTouchMove(movedTo(event, p));
    case FPointerEvent::Kind::up:
      // A second up for the same pointer must not end the lasso or the transform again.
      if (!activePointers.count(event.pointer)) {
        qDebug().noquote() << "Ignored duplicate PointerUp/PointerCancel for pointer " +
                                  QString::number(event.pointer);
        return false;
      }
      pointerPositions.erase(event.pointer);
      activePointers.erase(event.pointer);
      qDebug().noquote() << "Pointer " + QString::number(event.pointer) +
                                " removed from active pointers";
      return onTouchUp();
  }
  return false;
}

bool FGestureSelect::onTouchDown(const FPointerEvent& event) {
  // A press that misses the frame also gives false here, after dropping the selection, so the same
  // press goes on to start a lasso.
  if (selectAction && selectedTouchProcess.onTouchDown(event)) return true;
  unSelectedTouchProcess.onTouchDown(event);
  return false;
}

bool FGestureSelect::onTouchMove(const FPointerEvent& event) {
  // The test is on transformAction because selectAction is also set while a lasso is being drawn.
  if (selectedTouchProcess.transformAction) return selectedTouchProcess.onTouchMove(event);
  unSelectedTouchProcess.onTouchMove(event);
  return true;
}

bool FGestureSelect::onTouchUp() {
  if (selectedTouchProcess.transformAction) {
    selectedTouchProcess.onTouchUp();
  } else {
    unSelectedTouchProcess.onTouchUp();
  }
  return true;
}

void FGestureSelect::stop() {
  FGesture::stop();
  unSelectedAll();
  selectedTouchProcess.stop();
  unSelectedTouchProcess.stop();
}

void FGestureSelect::unSelectedAll() {
  if (!selectAction) return;
  const FActionSelectPtr action = selectAction;
  if (page && page->graphicManager && action->selectedUI)
    page->graphicManager->removeGraphic(action->selectedUI);
  action->end();
  action->unSelect();
  notify([&](FGestureSelectListener& l) { l.onUnSelect(action); });
  // Cleared after the listeners have run, so during onUnSelect the gesture still holds the
  // selection.
  selectAction.reset();
}

void FGestureSelect::selectedGraphics() {
  if (!selectAction) return;
  // The lasso caught nothing. Listeners get null here, since there was no selection to take leave
  // of.
  if (selectAction->selectedList->empty()) {
    selectAction.reset();
    notify([](FGestureSelectListener& l) { l.onUnSelect(nullptr); });
    return;
  }
  const QRectF bound = unionOfBounds(*selectAction->selectedList).value_or(QRectF());
  auto frame =
      FGraphicAppGenerator::generateGraphicAs<FGraphicSelected>(FGraphicType::typeSelected);
  if (!frame) frame = std::make_shared<FGraphicSelected>();
  frame->setCircleRadius(circleRadius);
  // This length is static and so applies to every frame, unlike the radius, which is set on this
  // one.
  FGraphicSelected::circleLength = circleLength;
  frame->setSelectedRect(bound);
  const auto& g = GlobalDataManager::instance();
  frame->setCanvasSize(g.screenWidth, g.screenHeight);
  selectAction->setSelectedUI(frame);
  selectAction->selected();
  if (page && page->graphicManager) page->graphicManager->addGraphic(frame);
  const FActionSelectPtr action = selectAction;
  notify([&](FGestureSelectListener& l) { l.onSelected(action, this); });
}

void FGestureSelect::updateSelectedGraphics() {
  if (!selectAction || !selectAction->selectedUI) return;
  // Without any bounds the frame keeps its last rectangle.
  if (const auto bound = unionOfBounds(*selectAction->selectedList))
    selectAction->selectedUI->setSelectedRect(*bound);
}

// Called at the release of every kind of transform, so endRotate also runs after a move or scale
// that had no beginRotate.
void FGestureSelect::endAction() {
  if (!selectAction || !selectAction->selectedUI) return;
  updateSelectedGraphics();
  selectAction->selectedUI->endRotate();
  const FActionSelectPtr action = selectAction;
  notify([&](FGestureSelectListener& l) { l.onShow(action); });
}

void FGestureSelect::startAction() {
  if (!selectAction) return;
  if (selectAction->selectedUI) selectAction->selectedUI->beginRotate();
  const FActionSelectPtr action = selectAction;
  notify([&](FGestureSelectListener& l) { l.onHide(action); });
}

void FGestureSelect::onAction() {
  if (!selectAction) return;
  const FActionSelectPtr action = selectAction;
  notify([&](FGestureSelectListener& l) { l.onHide(action); });
}

double FGestureSelect::getRotateAngle(QPointF a, QPointF b, QPointF c) {
  const QPointF u = a - c, v = b - c;
  // The cross product over the dot product gives a signed angle from -pi to pi without a jump
  // between quadrants. For a = (1, 0), b = (0, 1) and c at the origin they are 1 and 0, which
  // gives pi/2.
  return std::atan2(u.x() * v.y() - u.y() * v.x(), u.x() * v.x() + u.y() * v.y());
}

// ---- lasso ------------------------------------------------------------------------------------

bool FUnSelectedTouchProcess::onTouchDown(const FPointerEvent& event) {
  // Only moves of this pointer extend the lasso.
  lassoPointer = event.pointer;
  auto action = FActionAppGenerator::generateActionAs<FActionSelect>(
      parent->page, FActionType::action_select, parent->userInfo);
  if (!action) return false;
  action->isSend2Remote = false;
  parent->selectAction = action;
  action->start(event.position);
  return false;
}

bool FUnSelectedTouchProcess::onTouchMove(const FPointerEvent& event) {
  if (event.pointer != lassoPointer || !parent->selectAction) return true;
  parent->selectAction->doing(event.position);
  return true;
}

bool FUnSelectedTouchProcess::onTouchUp() {
  if (!parent->selectAction) return true;
  parent->selectAction->end();
  parent->selectedGraphics();
  return true;
}

// ---- transform --------------------------------------------------------------------------------

bool FSelectedTouchProcess::onTouchDown(const FPointerEvent& event) {
  // Held locally because unSelectedAll clears the parent's pointer.
  const FActionSelectPtr select = parent->selectAction;
  if (!select) return false;
  hitCode = select->checkTransformState(event.position);
  if (hitCode == FGraphicSelected::kHitNone) {
    parent->unSelectedAll();
    return false;
  }
  previousPositions.clear();
  // A press that never moves changes nothing: the transform joins the history only when it does.
  auto action = FActionAppGenerator::generateDetachedAs<FActionTransformGraphic>(
      parent->page, FActionType::action_transformgraphic, parent->userInfo);
  if (!action) return false;
  // From here on the parent sends moves and ups to this half.
  transformAction = action;
  action->transformType = TransformType::none;
  action->setGraphics(select->selectedList);
  action->setSelectedUI(select->selectedUI);
  action->start();
  // The parent has already stored the press position, so the first move is measured from the
  // press.
  initPoints();
  downPointer = event.pointer;
  return true;
}

void FSelectedTouchProcess::initPoints() { previousPositions = parent->pointerPositions; }

bool FSelectedTouchProcess::onTouchMove(const FPointerEvent& event) {
  if (!transformAction) return false;
  parent->onAction();
  const QPointF p = event.position;
  if (hitCode == FGraphicSelected::kHitRotate) {
    rotateStep(p);
    initPoints();
    parent->startAction();
    return true;
  }
  // With several pointers down, moves and scales are skipped and the stored positions stay as they
  // are.
  if (parent->activePointers.size() > 1) return true;
  const auto prev = previousPositions.find(event.pointer);
  if (prev == previousPositions.end()) return true;
  const QPointF q = prev->second;
  if (hitCode == FGraphicSelected::kHitInside) {
    transformAction->transformType = TransformType::translate;
    // Each step carries only the change since the last one: from (100, 50) to (104, 47) is a
    // translation by (4, -3).
    transformAction->doing(Matrix4::translationValues(p.x() - q.x(), p.y() - q.y()));
    parent->onAction();
  } else if (hitCode >= FGraphicSelected::kHitTopLeft && hitCode <= FGraphicSelected::kHitLeft) {
    scaleStep(p, q);
  }
  // Stored even when scaleStep limited the factor, so the next step is again relative to the last
  // event.
  initPoints();
  return true;
}

// Turns by the angle, seen from the centre, between the pressing pointer's last stored position
// and p. The steps add up to the whole rotation.
void FSelectedTouchProcess::rotateStep(QPointF p) {
  const auto prev = previousPositions.find(downPointer);
  if (prev == previousPositions.end()) return;
  const QPointF c = transformAction->getCenter();
  const double angle = FGestureSelect::getRotateAngle(prev->second, p, c);
  qCDebug(wbVerbose).noquote() << "rotate angle:" << angle;
  stepMatrix = aboutPoint(c, Matrix4::rotationZ(angle));
  transformAction->transformType = TransformType::rotate;
  transformAction->doing(stepMatrix);
}

void FSelectedTouchProcess::scaleStep(QPointF p, QPointF q) {
  const auto frame = parent->selectAction ? parent->selectAction->selectedUI : nullptr;
  if (!frame) return;
  const double w = frame->getWidth(), h = frame->getHeight();
  // A flat side cannot be scaled: its factor would be infinite.
  const double dx = w > 0 ? (p.x() - q.x()) / w : 0;
  const double dy = h > 0 ? (p.y() - q.y()) / h : 0;
  // Corner numbers as used here: 0 top left, 2 top right, 4 bottom right, 6 bottom left; 3 lies on
  // the right side and 5 on the bottom.
  const QPointF tl = *frame->getCornerPoint(0), tr = *frame->getCornerPoint(2);
  const QPointF br = *frame->getCornerPoint(4);
  double sx = 1, sy = 1;
  QPointF a;
  bool corner = true;
  // Each handle keeps the opposite corner or side fixed as a. Dragging 20 to the right on a frame
  // 200 wide gives dx = 0.1, so a right handle scales by 1.1 and a left one by 0.9.
  switch (hitCode) {
    case FGraphicSelected::kHitTopLeft:
      sx = 1 - dx, sy = 1 - dy, a = br;
      break;
    case FGraphicSelected::kHitTopRight:
      sx = 1 + dx, sy = 1 - dy, a = *frame->getCornerPoint(6);
      break;
    case FGraphicSelected::kHitBottomLeft:
      sx = 1 - dx, sy = 1 + dy, a = tr;
      break;
    case FGraphicSelected::kHitBottomRight:
      sx = 1 + dx, sy = 1 + dy, a = tl;
      break;
    case FGraphicSelected::kHitTop:
      sy = 1 - dy, a = QPointF((tl.x() + br.x()) / 2, frame->getCornerPoint(5)->y()),
      corner = false;
      break;
    case FGraphicSelected::kHitBottom:
      sy = 1 + dy, a = QPointF((tl.x() + br.x()) / 2, tl.y()), corner = false;
      break;
    case FGraphicSelected::kHitRight:
      // Only the x of a matters for this handle: sy stays 1, so the two y translations cancel out.
      sx = 1 + dx, a = QPointF(tl.x(), (tl.y() + tr.y()) / 2), corner = false;
      break;
    case FGraphicSelected::kHitLeft:
      sx = 1 - dx, a = QPointF(frame->getCornerPoint(3)->x(), (tl.y() + tr.y()) / 2),
      corner = false;
      break;
    default:
      return;
  }
  // The frame never shrinks below the minimum side, whatever the size of one step: a frame of
  // zero or negative size would give the peers geometry that is not a number.
  const double minSide = FGestureSelect::kMinFrameSide;
  const double floorX = shrinkFloor(w, minSide), floorY = shrinkFloor(h, minSide);
  // Applied to shrinking only, so a frame already below the minimum can still grow. On a width of
  // 40, dragging 60 inwards gives -0.5, which is raised to 0.25 and leaves a side of 10.
  if (sx < 1) sx = std::max(sx, floorX);
  if (sy < 1) sy = std::max(sy, floorY);
  if (corner) {
    // Corners scale both sides alike by the mean: 1.2 and 1.0 give 1.1. The larger floor wins, so
    // a 200 by 40 frame stops at 0.25, which is 50 by 10.
    const double s = (sx + sy) / 2;
    sx = sy = s < 1 ? std::max(s, std::max(floorX, floorY)) : s;
  }
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  const QString at = "(" + twoDecimals(a.x()) + ", " + twoDecimals(a.y()) + ")";
  qCDebug(wbVerbose).noquote() << (corner ? "使用角点缩放，中心点: " : "使用中点缩放，中心点: ") +
                                      at;
  // Leaves its result in stepMatrix, which doing() takes below.
  _postScale(corner ? "角点缩放" : "中点缩放", sx, sy, a.x(), a.y());
  transformAction->transformType = TransformType::scale;
  transformAction->doing(stepMatrix);
}

void FSelectedTouchProcess::_postScale(const char* mode, double sx, double sy, double ax,
                                       double ay) {
  // Replaces the previous step's matrix instead of adding to it.
  stepMatrix = Matrix4::identity() * aboutPoint(QPointF(ax, ay), Matrix4::diagonal3Values(sx, sy));
  qCDebug(wbVerbose).noquote() << "缩放: X轴 " + twoDecimals(sx) + ", Y轴 " + twoDecimals(sy) +
                                      ", 基于点 (" + twoDecimals(ax) + ", " + twoDecimals(ay) +
                                      ") (" + QString::fromUtf8(mode) + ")";
}

namespace {

void finishTransform(const FActionTransformGraphicPtr& action) {
  // absoluteMatrix is the sign that the drag did something; without it the action ends and leaves
  // no history entry.
  if (action->absoluteMatrix) FActionAppGenerator::addToHistory(action);
  action->end();
}

}  // namespace

bool FSelectedTouchProcess::onTouchUp() {
  // Comes first, so the frame is refitted to the graphics and listeners get onShow while the
  // transform is still open.
  parent->endAction();
  if (transformAction) {
    const auto action = transformAction;
    // Cleared before the action ends, which also sends later events back to the lasso half.
    transformAction.reset();
    finishTransform(action);
    stepMatrix = Matrix4::identity();
  }
  return true;
}

// Unlike a release, this does not call endAction, so listeners get no onShow from it.
void FSelectedTouchProcess::stop() {
  hitCode = FGraphicSelected::kHitNone;
  if (!transformAction) return;
  const auto action = transformAction;
  transformAction.reset();
  finishTransform(action);
  stepMatrix = Matrix4::identity();
}
